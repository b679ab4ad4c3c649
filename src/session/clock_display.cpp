/*
 * Turns the PC time and the printer's clock into the display texts, once per tick. The printer is
 * not asked here: its last known clock is counted on by one second per tick in the caller's
 * variable, and the difference is taken after that step.
 */
#include "session/clock_display.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/local_time.h"

namespace orbidex {
namespace {
// The printer clock counts as read once it holds a date past the first day of the reckoning
// (a clock never read is 0 and only creeps up by the ticks).
constexpr int64_t kOneDay = 86400;
}  // namespace

// The offset is added to the whole seconds only: 1000000.25 at three hours behind UTC gives
// 989200.25.
double LocalWallSeconds(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const auto since = now.time_since_epoch();
    const std::time_t whole = static_cast<std::time_t>(duration_cast<seconds>(since).count());
    const double fraction =
        duration_cast<duration<double>>(since).count() - static_cast<double>(whole);
    return static_cast<double>(whole + UtcOffsetSeconds(whole)) + fraction;
}

std::string FormatWallClock(int64_t wallSeconds) {
    const std::time_t t = static_cast<std::time_t>(wallSeconds);
    // The count is already local, so it is split as UTC; a local conversion would apply the zone
    // twice.
    const std::tm tm = UtcTime(t);
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string ClockDifferenceText(bool connected, int64_t printerClock, double pcWallSeconds) {
    if (!connected || printerClock <= kOneDay) return "----";
    // Subtracted as double before narrowing, since a float cannot hold present-day second counts
    // exactly. A difference of -2.7 gives "(-) 2", while -0.7 gives a plain "0".
    const float seconds = static_cast<float>(static_cast<double>(printerClock) - pcWallSeconds);
    const long whole = static_cast<long>(std::trunc(std::fabs(seconds)));
    if (seconds >= 0 || whole == 0) return std::to_string(whole);
    return "(-) " + std::to_string(whole);
}

ClockTexts TimerHoraPCTick(double pcWallSeconds, bool daylightSavingChecked, bool connected,
                           int64_t& printerClock, bool printerDaylightSaving) {
    ClockTexts texts;
    texts.pc = FormatWallClock(static_cast<int64_t>(std::floor(pcWallSeconds)));
    if (daylightSavingChecked) texts.pc += "V";
    if (connected) printerClock += 1;
    if (connected && printerClock >= kOneDay) {
        texts.printer = FormatWallClock(printerClock);
        if (printerDaylightSaving) texts.printer += "V";
    } else {
        texts.printer = "----";
        // Also drops an earlier reading on disconnection, so the clock has to be set anew before
        // it shows again.
        printerClock = 0;
    }
    texts.difference = ClockDifferenceText(connected, printerClock, pcWallSeconds);
    return texts;
}

}  // namespace orbidex
