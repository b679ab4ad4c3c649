#pragma once
// "--all": a command run on every printer found, each in its own orbidexctl process.
#include <string>
#include <vector>

namespace orbidex::cli {

// Finds the printers (one "detect" process per port, side by side), then runs `command` with
// `args` (already checked against its declaration, less --all and --json) on each found printer in its own process with its --port and --speed, side by side.
// Prints one block per printer and a summary table (or one JSON document); 0 only when every
// printer succeeded.
int RunOnAllPrinters(const std::string& command, std::vector<std::string> args);

// The ECF number after `number` in a run of printers: 999 is followed by 001.
int NextEcfNumber(int number);

}  // namespace orbidex::cli
