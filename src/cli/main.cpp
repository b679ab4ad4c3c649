// orbidexctl: the command-line front end on the same core as the desktop application.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "orbidex_version.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/temp_files.h"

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
        std::fputs(GeneralHelp().c_str(), stderr);
        return kExitUsage;
    }
    const std::string& command = arguments[1];
    if (command == "--help" || command == "-h") {
        std::fputs(GeneralHelp().c_str(), stdout);
        return kExitOk;
    }
    if (command == "--version") {
        std::printf("orbidexctl %s\n", ORBIDEX_VERSION_TEXT);
        return kExitOk;
    }
    for (const auto& c : CliCommands())
        if (command == c.name)
            return RunCommand(c, std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    return UsageError(std::string("comando desconhecido \"") + command + "\"");
}
