// orbidexctl: the command-line front end on the same core as the desktop application.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/all_printers.h"
#include "cli/cli.h"
#include "cli/json_output.h"
#include "orbidex_version.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/temp_files.h"

namespace orbidex::cli {

namespace {
std::vector<CliCommand>& Table() {
    static std::vector<CliCommand> table;
    return table;
}

// The command being run, for UsageError's pointer to its help.
std::string gRunning;

// Commands that write a JSON document with --json.
const std::vector<std::string> kJsonCommands = {
    "detect",  "status",           "owner", "mfd-info", "clock",      "register",
    "sensors", "read-programming", "c2k",   "usr",      "check-cnpj", "check-cpf"};

bool Take(std::vector<std::string>& args, const char* option) {
    auto it = std::find(args.begin(), args.end(), option);
    if (it == args.end()) return false;
    args.erase(std::remove(args.begin(), args.end(), option), args.end());
    return true;
}
}  // namespace

void RegisterCliCommand(const CliCommand& command) {
    Table().push_back(command);
}

const std::vector<CliCommand>& CliCommands() {
    return Table();
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "orbidexctl: %s\n", message.c_str());
    detail::NoteJsonError(message);
    return kExitFailed;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "orbidexctl: %s\n", message.c_str());
    detail::NoteJsonError(message);
    if (gRunning.empty())
        std::fprintf(stderr, "Veja orbidexctl --help.\n");
    else
        std::fprintf(stderr, "Veja orbidexctl %s --help.\n", gRunning.c_str());
    return kExitUsage;
}

}  // namespace orbidex::cli

namespace {

void PrintHelp(std::FILE* out) {
    using namespace orbidex::cli;
    std::vector<CliCommand> commands = CliCommands();
    std::sort(commands.begin(), commands.end(), [](const CliCommand& a, const CliCommand& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    size_t width = 0;
    for (const auto& c : commands) width = std::max(width, std::strlen(c.name));
    std::fprintf(out, "orbidexctl %s: o Orbidex na linha de comando\n\n", ORBIDEX_VERSION_TEXT);
    std::fprintf(out,
                 "Uso: orbidexctl COMANDO [ARGUMENTOS...]\n"
                 "     orbidexctl COMANDO --help    explica um comando\n"
                 "     orbidexctl --version\n\nComandos:\n");
    for (const auto& c : commands)
        std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), c.name, c.summary);
    std::fprintf(out,
                 "\nCódigos de saída: 0 sucesso, 1 a operação falhou (erro da impressora, "
                 "arquivo\nrecusado, CNPJ inválido...), 2 uso incorreto.\n");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orbidex::cli;
    // System messages (file errors) in the user's language; UTF-8 output on Windows too.
    orbidex::PrepareConsole();
    // Ctrl+C, SIGTERM or SIGHUP in a command that does not handle them leaves no temporary file.
    orbidex::RemoveTemporaryFilesOnExitSignals();
    const std::vector<std::string> arguments = orbidex::CommandLineArguments(argc, argv);
    static orbidex::StderrDialogs dialogs;
    orbidex::SetDialogs(&dialogs);
    // The desktop application's settings: where the last printer was found.
    static const std::unique_ptr<orbidex::SettingsStore> settings = orbidex::OpenUserSettings();
    orbidex::SetSettings(settings.get());
    if (arguments.size() < 2) {
        PrintHelp(stderr);
        return kExitUsage;
    }
    const std::string& command = arguments[1];
    if (command == "--help" || command == "-h") {
        PrintHelp(stdout);
        return kExitOk;
    }
    if (command == "--version") {
        std::printf("orbidexctl %s\n", ORBIDEX_VERSION_TEXT);
        return kExitOk;
    }
    for (const auto& c : CliCommands()) {
        if (command != c.name) continue;
        std::vector<std::string> args(arguments.begin() + 2, arguments.end());
        if (std::find(args.begin(), args.end(), "--help") != args.end() ||
            std::find(args.begin(), args.end(), "-h") != args.end()) {
            std::printf("%s\n", c.usage);
            return kExitOk;
        }
        gRunning = c.name;
        const bool all = Take(args, "--all");
        const bool json = Take(args, "--json");
        // Of the commands with subcommands, "show" writes the document.
        const std::string name = c.name;
        const bool listed =
            std::find(kJsonCommands.begin(), kJsonCommands.end(), name) != kJsonCommands.end();
        const bool showOnly = name == "c2k" || name == "usr" || name == "owner";
        const bool jsonAllowed =
            all || (listed && (!showOnly || (!args.empty() && args[0] == "show")));
        if (json && jsonAllowed) detail::BeginJson();
        int status;
        if (json && !jsonAllowed)
            status = UsageError(std::string("--json não se aplica ao comando ") + c.name);
        else if (all)
            status = RunOnAllPrinters(c.name, args);
        else
            status = c.run(args);
        detail::EndJson(status);
        return status;
    }
    return UsageError(std::string("comando desconhecido \"") + command + "\"");
}
