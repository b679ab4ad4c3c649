#include "readings/mfd_info.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "shared/app_state.h"
#include "commands/registers.h"
#include "platform/encoding.h"

namespace orbidex {
namespace {

bool AllOf(const std::string& text, size_t n, int (*test)(int)) {
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!test(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

}  // namespace

std::string MfdOccupancyText(const std::string& register103) {
    if (!AllOf(register103, 5, ::isdigit)) return {};
    long freeHundredths = std::stol(register103.substr(0, 5));
    if (freeHundredths > 10000) freeHundredths = 10000;
    long used = 10000 - freeHundredths;
    char text[48];
    std::snprintf(text, sizeof text, "%ld,%02ld%%", used / 100, used % 100);
    return text;
}

std::string MfdCapacityText(const std::string& register104) {
    if (!AllOf(register104, 8, ::isxdigit)) return {};
    unsigned long long bytes = std::stoull(register104.substr(0, 8), nullptr, 16);
    return std::to_string((bytes + 65537) / 1048576) + "MB";
}

std::string MfdPointerText(const std::string& content) {
    if (!AllOf(content, 8, ::isxdigit)) return {};
    return content.substr(0, 8) + "H";
}

MfdInfo ReadMfdInfo(bool withRegistrations) {
    MfdInfo info;
    // A register the printer did not answer, or refused, leaves its value empty.
    if (auto r = ReadRegisterChecked("103"); r.ok) info.occupancy = MfdOccupancyText(r.content);
    if (auto r = ReadRegisterChecked("104"); r.ok) info.capacity = MfdCapacityText(r.content);
    if (auto r = ReadRegisterChecked("105"); r.ok) info.pointerLow = MfdPointerText(r.content);
    if (auto r = ReadRegisterChecked("106"); r.ok) info.pointerHigh = MfdPointerText(r.content);
    if (withRegistrations) {
        uint8_t area[kResponseBufferSize];
        uint16_t length = ReadBlock("0010002", 2000, area, WaitNormal);
        // A good answer is ":", "00000", "00", the code and then the records.
        info.registrationsRead = length >= 9 && std::memcmp(area + 3, "000", 3) == 0;
        if (info.registrationsRead) info.registrations = ParseMfdRegistrations(area, length);
    }
    return info;
}

std::string FormatMfdInfo(const MfdInfo& info) {
    auto value = [](const std::string& v) { return v.empty() ? std::string("sem resposta") : v; };
    std::string text;
    text += "Capacidade da MFD: " + value(info.capacity) + "\n";
    text += "Ocupação da MFD:   " + value(info.occupancy) + "\n";
    text += "PL: " + value(info.pointerLow) + "   PH: " + value(info.pointerHigh) + "\n";
    if (!info.registrationsRead) {
        text += "Registros de MFD: sem resposta\n";
        return text;
    }
    text += "Registros de MFD: " + std::to_string(info.registrations.size()) + "\n";
    for (const MfdRegistration& r : info.registrations) {
        char user[16];
        std::snprintf(user, sizeof user, "%02d", r.user);
        text += "  MFD: " + FromWire(r.serial) + "   Usuário: " + user +
                "   Data: " + MfdRegistrationDateTime(r) + "\n";
    }
    return text;
}

}  // namespace orbidex
