/*
 * Converts between instants and calendar fields through the C library's reentrant calls.
 */
#include "platform/local_time.h"

namespace orbidex {

std::tm LocalTime(std::time_t t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    return local;
}

std::tm UtcTime(std::time_t t) {
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    return utc;
}

// Takes a copy because timegm normalises its argument in place.
std::time_t UtcInstant(std::tm calendar) {
    return ::timegm(&calendar);
}

long UtcOffsetSeconds(std::time_t t) {
    return LocalTime(t).tm_gmtoff;
}

}  // namespace orbidex
