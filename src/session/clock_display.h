#pragma once
// The clock display of TimerHoraPC as pure functions of an injected PC time.
//
// Times are wall-clock seconds counted from 1970-01-01 00:00:00 in local time (no zone), the
// reckoning of AppState::printerClock, so that the printer's clock and the PC's compare
// directly.
#include <chrono>
#include <cstdint>
#include <string>

namespace orbidex {

// The PC's local wall-clock time in that reckoning (with its fraction of a second).
double LocalWallSeconds(std::chrono::system_clock::time_point now);

// "dd/mm/yyyy hh:mm:ss" of a wall-clock second count.
std::string FormatWallClock(int64_t wallSeconds);

// lbDiferenca: "----" while not connected or the printer clock was never read; otherwise the
// seconds printer minus PC, truncated, with "(-) " before a negative value's magnitude.
std::string ClockDifferenceText(bool connected, int64_t printerClock, double pcWallSeconds);

struct ClockTexts {
    std::string pc;          // lbHoraPC
    std::string printer;     // lbHoraImpr
    std::string difference;  // lbDiferenca
};

// One tick: advances `printerClock` by a second while connected (or resets it to 0 when it
// was never read) and returns the three texts.
ClockTexts TimerHoraPCTick(double pcWallSeconds, bool daylightSavingChecked, bool connected,
                           int64_t& printerClock, bool printerDaylightSaving);

}  // namespace orbidex
