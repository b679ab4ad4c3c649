#pragma once
// The process-wide "shutting down" flag: long waits (the power-cycle wait of a speed change,
// detection) end early once it is set.
namespace orbidex {

void RequestShutdown();
bool ShuttingDown();
// Clears the flag (tests).
void ResetShutdown();

}  // namespace orbidex
