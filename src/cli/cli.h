#pragma once
// orbidexctl's commands. Each command lives in its own source file under src/cli/ and declares
// itself there, once: its summary, its help, its options (with CLI11), whether it writes a
// --json document and runs with --all. The general help, each command's --help, the usage
// errors and the lists of --json and --all commands all come from these declarations.
//
//   CliRegistrar reg({
//       .name = "status",
//       .summary = "mostra os indicadores ...",        // one line in "orbidexctl --help"
//       .about = "Mostra a tela de status ...",        // the help's text under "Uso:"
//       .json = true,
//       .all = true,
//       .declare = [](CLI::App& app) -> CommandRun {
//           auto o = std::make_shared<StatusOptions>();
//           app.add_flag("--pre-sale", o->preSale, "mostra também ...");
//           AddPrinterOptions(app, o->printer);
//           return [o] { return RunStatus(*o); };
//       }});
//
// A command returns the process exit status: kExitOk, kExitFailed (the operation failed:
// printer error, time-out, invalid CNPJ, refused file) or kExitUsage (wrong arguments), with
// the reason on stderr. Messages and help are in Portuguese; command and option names are not.
// An option's value name (COMn, N, ARQUIVO) is its CLI11 type_name; a validator's message is
// the whole usage error.
#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orbidex::cli {

using CommandRun = std::function<int()>;

struct CliCommand {
    const char* name;
    const char* summary;
    const char* about;
    // Writes a --json document; only under this subcommand when jsonSubcommand is set.
    bool json = false;
    const char* jsonSubcommand = nullptr;
    // Runs on every printer found with --all; only under this subcommand when set.
    bool all = false;
    const char* allSubcommand = nullptr;
    // Single-dash spellings kept for old scripts, each with the long option it stands for
    // ({"-MB", "--pre-sale"}); the help names them beside the long one.
    std::vector<std::pair<std::string, std::string>> oldSpellings = {};
    // The usage lines after "Uso: orbidexctl ", when the ones made from the options would say
    // less (options that exclude each other, one that is required).
    const char* synopsis = nullptr;
    // The text after the options (exit statuses, notes).
    const char* footer = nullptr;
    // Declares the positionals, options and subcommands on `app`; the returned function runs
    // the command once the command line has been parsed into what it bound.
    std::function<CommandRun(CLI::App&)> declare;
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

// A validator whose failure message is `check`'s non-empty return, shown as it is.
CLI::Validator Check(std::function<std::string(const std::string&)> check);

// The full help of `command` ("orbidexctl NAME --help") and the general one.
std::string CommandHelp(const CliCommand& command);
std::string GeneralHelp();

// Parses `args` (after the command name) against the command's declaration and runs it:
// --help, usage errors (exit 2), --json and --all included. The exit status.
int RunCommand(const CliCommand& command, const std::vector<std::string>& args);

}  // namespace orbidex::cli
