#pragma once
// Monotonic millisecond tick and sleeping, the platform's timing services.
#include <cstdint>

namespace orbidex {

// Milliseconds on a monotonic clock (never jumps with the wall clock).
uint64_t TickMs();

void SleepMs(int milliseconds);

}  // namespace orbidex
