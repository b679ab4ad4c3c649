// orbidexctl: the command-line front end on the same core as the desktop application.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "orbidex_version.h"
#include "platform/dialogs.h"

namespace orbidex::cli {

namespace {
std::vector<CliCommand>& Table() {
    static std::vector<CliCommand> table;
    return table;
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
    return 1;
}

}  // namespace orbidex::cli

namespace {

void PrintHelp() {
    using namespace orbidex::cli;
    std::vector<CliCommand> commands = CliCommands();
    std::sort(commands.begin(), commands.end(), [](const CliCommand& a, const CliCommand& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    std::printf("orbidexctl %s: Orbidex from the command line\n\n", ORBIDEX_VERSION_TEXT);
    std::printf(
        "Usage: orbidexctl COMMAND [ARGS...]\n       orbidexctl COMMAND --help\n\nCommands:\n");
    for (const auto& c : commands) std::printf("  %-16s %s\n", c.name, c.summary);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orbidex::cli;
    static orbidex::StderrDialogs dialogs;
    orbidex::SetDialogs(&dialogs);
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintHelp();
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("orbidexctl %s\n", ORBIDEX_VERSION_TEXT);
        return 0;
    }
    for (const auto& c : CliCommands()) {
        if (argv[1] != std::string(c.name)) continue;
        std::vector<std::string> args(argv + 2, argv + argc);
        if (std::find(args.begin(), args.end(), "--help") != args.end() ||
            std::find(args.begin(), args.end(), "-h") != args.end()) {
            std::printf("%s\n", c.usage);
            return 0;
        }
        return c.run(args);
    }
    return Fail(std::string("unknown command \"") + argv[1] + "\" (orbidexctl --help lists them)");
}
