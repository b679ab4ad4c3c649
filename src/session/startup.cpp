#include "session/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "link/exchange.h"
#include "shared/app_state.h"

namespace orbidex {
namespace {

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

void MakeFolders(const std::string& path) {
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
}

}  // namespace

bool IsInstalledCopy(const std::string& executableFolder) {
    std::error_code ec;
    return std::filesystem::exists(
        WithSlash(executableFolder) + "../share/applications/orbidex.desktop", ec);
}

std::string ResolveApplicationFolder(const std::string& executableFolder) {
    // An installed copy keeps the user's files in the user's folder even where the executable's
    // folder is writable (root, a prefix in $HOME).
    if (!executableFolder.empty() && ::access(executableFolder.c_str(), W_OK) == 0 &&
        !IsInstalledCopy(executableFolder))
        return WithSlash(executableFolder);
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        base = WithSlash(data);
    } else {
        const char* home = std::getenv("HOME");
        base = WithSlash(home && *home ? home : "/tmp") + ".local/share/";
    }
    std::string folder = base + "orbidex/";
    MakeFolders(folder);
    return folder;
}

std::string ExecutableFolder() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    std::string exe(path, static_cast<size_t>(n));
    return WithSlash(exe.substr(0, exe.find_last_of('/')));
}

void CreateWorkingFolders(const std::string& applicationFolder) {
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
    PrinterIdentity identity = app.Identity();
    identity.PrinterSerial = "????????";
    app.SetIdentity(identity);
    CreateWorkingFolders(app.applicationFolder);
}

}  // namespace orbidex
