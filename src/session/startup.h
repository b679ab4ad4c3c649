#pragma once
// Start-up steps that need no window: the application folder, the working folders, the
// settings read at start-up and the shared state's start values.
#include <array>
#include <string>

#include "platform/settings.h"

namespace orbidex {

// The working folders under the application folder.
constexpr std::array<const char*, 4> kWorkingFolders = {"c2k", "usr", "b2k", "cmfd"};

// The executable's folder when it is writable and not an installed copy, otherwise the user's
// data folder (UserDataFolder: ~/.local/share/orbidex/, %LOCALAPPDATA%\Orbidex\ on Windows),
// created if missing. Always ends with a separator.
std::string ResolveApplicationFolder(const std::string& executableFolder);

// The executable's folder is the bin/ of an installation (/usr/bin, /usr/local/bin, ...): the
// desktop entry is installed beside it, in ../share/applications/; or, on Windows, a folder
// under Program Files.
bool IsInstalledCopy(const std::string& executableFolder);

// The folder of the running executable, with a trailing separator.
std::string ExecutableFolder();

// Creates the four working folders under `applicationFolder`; failures are ignored.
void CreateWorkingFolders(const std::string& applicationFolder);

struct StartupSettings {
    bool daylightSaving = false;  // "HorarioVerao" non-zero
    int state = -1;               // "Estado": index of the federal state, -1 for none
};

// Reads "HorarioVerao" and "Estado", writing their defaults (0 and -1) when missing.
StartupSettings ReadStartupSettings(SettingsStore& store);

// Start-up completion's shared-state steps: the COO texts, the unknown serial and the
// working folders in the application folder.
void PrepareSharedState();

}  // namespace orbidex
