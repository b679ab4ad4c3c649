#pragma once
// orbidexctl's command table. Each command lives in its own source file under src/cli/ and
// registers itself with a static CliRegistrar:
//
//   static int RunPorts(const std::vector<std::string>& args) { ... }
//   static CliRegistrar reg({"ports", "lists the COM ports", "Usage: orbidexctl ports\n...", RunPorts});
//
// A command returns the process exit status: kExitOk, kExitFailed (the operation failed: printer
// error, time-out, invalid CNPJ, refused file) or kExitUsage (wrong arguments), with the
// reason on stderr. Messages and help are in Portuguese; command and option names are not
// translated. "--help" for a command is handled by main and prints its usage.
#include <string>
#include <vector>

namespace orbidex::cli {

struct CliCommand {
    const char* name;
    const char* summary;  // one line for "orbidexctl --help"
    const char* usage;    // full help for "orbidexctl NAME --help"
    int (*run)(const std::vector<std::string>& args);  // args after the command name
};

void RegisterCliCommand(const CliCommand& command);
const std::vector<CliCommand>& CliCommands();

struct CliRegistrar {
    explicit CliRegistrar(const CliCommand& command) { RegisterCliCommand(command); }
};

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Prints "orbidexctl: message" on stderr and returns kExitFailed (for `return Fail("...")`).
int Fail(const std::string& message);

// Wrong usage: prints "orbidexctl: message" and where the running command's help is, on
// stderr, and returns kExitUsage (for `return UsageError("...")`).
int UsageError(const std::string& message);

}  // namespace orbidex::cli
