#pragma once
// The main window's speed menu: its items, their visibility by port type and model, and what
// choosing one does.
#include <array>

namespace orbidex {

// The menu's items, in order.
constexpr std::array<int, 6> kSpeedMenuItems = {9600, 19200, 38400, 57600, 115200, 230400};

// Which of kSpeedMenuItems are visible for a port type (0 fiscal, 1 user serial, 2 user USB)
// and a model.
std::array<bool, 6> SpeedMenuVisibility(int portType, int model);

// SpeedClick: true when `speed` is to be sent with ChangeSpeed (and detection restarted);
// false for 38400 on the fiscal port, where the item does nothing at all.
bool SpeedClickSends(int speed, int portType);

}  // namespace orbidex
