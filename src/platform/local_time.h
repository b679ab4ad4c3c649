#pragma once
// Calendar conversions of wall-clock instants (thread-safe, unlike std::localtime).
#include <ctime>

namespace orbidex {

// `t` as the local calendar time of the machine's time zone.
std::tm LocalTime(std::time_t t);

// `t` as a UTC calendar time.
std::tm UtcTime(std::time_t t);

// The instant of a calendar time read as UTC (the inverse of UtcTime; fields may be out of
// range and are normalised).
std::time_t UtcInstant(std::tm calendar);

// Seconds the local time zone is ahead of UTC at `t` (daylight saving included).
long UtcOffsetSeconds(std::time_t t);

}  // namespace orbidex
