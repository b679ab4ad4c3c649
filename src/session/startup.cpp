/*
 * Picks the folder for the user's files, creates the working folders in it, reads two settings and
 * fills the shared state's start values. PrepareSharedState takes the folder from AppState, so
 * applicationFolder must be set before it runs. Folder creation errors are dropped, so a missing
 * folder only shows when something uses it.
 */
#include "session/startup.h"

#include <filesystem>

#include "link/exchange.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "shared/app_state.h"

namespace orbidex {
namespace {

std::string WithSlash(std::string folder) {
    if (folder.empty() || !IsPathSeparator(folder.back())) folder += kPathSeparator;
    return folder;
}

void MakeFolders(const std::string& path) {
    std::error_code ignored;
    std::filesystem::create_directories(Utf8Path(path), ignored);
}

}  // namespace

bool IsInstalledCopy(const std::string& executableFolder) {
    if (IsProgramsFolder(executableFolder)) return true;
    // With an error_code, exists() reports a failed check as false instead of throwing, so the
    // folder then counts as not installed.
    std::error_code ec;
    return std::filesystem::exists(
        Utf8Path(WithSlash(executableFolder) + "../share/applications/orbidex.desktop"), ec);
}

std::string ResolveApplicationFolder(const std::string& executableFolder) {
    // An installed copy keeps the user's files in the user's folder even where the executable's
    // folder is writable (root, a prefix in $HOME).
    if (IsFolderWritable(executableFolder) && !IsInstalledCopy(executableFolder))
        return WithSlash(executableFolder);
    std::string folder = UserDataFolder();
    MakeFolders(folder);
    return folder;
}

std::string ExecutableFolder() {
    return RunningExecutableFolder();
}

void CreateWorkingFolders(const std::string& applicationFolder) {
    // The name is appended as is, so applicationFolder must already end with a separator: "/data/"
    // gives "/data/c2k".
    for (const char* name : kWorkingFolders) MakeFolders(applicationFolder + name);
}

StartupSettings ReadStartupSettings(SettingsStore& store) {
    StartupSettings s;
    if (auto v = store.ReadInt("HorarioVerao")) {
        s.daylightSaving = *v != 0;
    } else {
        store.WriteInt("HorarioVerao", 0);
    }
    if (auto v = store.ReadInt("Estado")) {
        s.state = *v;
    } else {
        store.WriteInt("Estado", -1);
    }
    return s;
}

void PrepareSharedState() {
    AppState& app = App();
    {
        auto lock = LockLink();
        app.LastDocumentCoo = "000000";
        app.LastVoucherCoo = "000000";
    }
    // The identity is read, changed and set back whole, so its other fields keep their values.
    PrinterIdentity identity = app.Identity();
    identity.PrinterSerial = "????????";
    app.SetIdentity(identity);
    CreateWorkingFolders(app.applicationFolder);
}

}  // namespace orbidex
