/*
 * Looks the port type and model up in a small rule table to decide which speeds the menu offers,
 * and whether a chosen one is sent.
 */
#include "session/speed_menu.h"

#include "shared/printer_model.h"

namespace orbidex {
namespace {

struct VisibilityRow {
    int portType;
    bool tr10UsbOnly;  // the row applies to TR-10 USB only (else to every other model)
    bool anyModel;
    std::array<bool, 6> visible;  // 9600 19200 38400 57600 115200 230400
};

constexpr VisibilityRow kRows[] = {
    {1, false, false, {true, true, true, true, true, false}},
    {1, true, false, {false, false, false, false, true, true}},
    {2, false, true, {false, false, false, false, true, true}},
    {0, false, true, {false, false, true, false, false, false}},
};

}  // namespace

std::array<bool, 6> SpeedMenuVisibility(int portType, int model) {
    const bool tr10Usb = ModelRow(model).usbUserPort;
    for (const auto& row : kRows) {
        if (row.portType != portType) continue;
        if (row.anyModel || row.tr10UsbOnly == tr10Usb) return row.visible;
    }
    // A port type without a row gets all false, so no speed is visible.
    return {};
}

// 38400 is the one speed kRows shows for port type 0, so no visible item sends anything there.
bool SpeedClickSends(int speed, int portType) {
    return !(speed == 38400 && portType == 0);
}

}  // namespace orbidex
