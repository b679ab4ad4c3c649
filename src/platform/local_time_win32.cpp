#include "platform/local_time.h"

#include <time.h>

namespace orbidex {

std::tm LocalTime(std::time_t t) {
    std::tm local{};
    ::localtime_s(&local, &t);
    return local;
}

std::tm UtcTime(std::time_t t) {
    std::tm utc{};
    ::gmtime_s(&utc, &t);
    return utc;
}

std::time_t UtcInstant(std::tm calendar) {
    return ::_mkgmtime(&calendar);
}

long UtcOffsetSeconds(std::time_t t) {
    // The local calendar fields read as UTC are ahead of `t` by the zone's offset.
    return static_cast<long>(UtcInstant(LocalTime(t)) - t);
}

}  // namespace orbidex
