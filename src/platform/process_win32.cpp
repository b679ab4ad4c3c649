#include "platform/process.h"

#include "platform/win32_util.h"

#include <io.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>

namespace orbidex {
namespace {

std::atomic<void (*)()> gInterruptHandler{nullptr};
bool gCtrlHandlerInstalled = false;

BOOL WINAPI OnConsoleControl(DWORD event) {
    auto handler = gInterruptHandler.load();
    if (!handler) return FALSE;
    handler();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // The console closing, the user logging off, the system shutting down: the process ends
    // as soon as this returns, so it waits here while the program finishes what it keeps
    // (the system ends it all the same after its grace period).
    ::Sleep(INFINITE);
    return TRUE;
}

std::string WithSeparator(std::string folder) {
    if (folder.empty() || !IsPathSeparator(folder.back())) folder += '\\';
    return folder;
}

}  // namespace

std::string RunningExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return win32::Utf8(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string RunningExecutableFolder() {
    const std::string exe = RunningExecutablePath();
    const size_t end = exe.find_last_of("\\/");
    return end == std::string::npos ? ".\\" : exe.substr(0, end + 1);
}

bool IsFolderWritable(const std::string& folder) {
    if (folder.empty()) return false;
    // Access rights on Windows are only known by trying: a file that vanishes when closed.
    const std::wstring probe = win32::Wide(WithSeparator(folder) + ".orbidex-" +
                                           std::to_string(::GetCurrentProcessId()) + ".tmp");
    HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

namespace {

// The full, long form of a folder ("C:\\PROGRA~1" is "C:\\Program Files"), with a trailing
// separator and in upper case, for comparing; empty when it cannot be had.
std::wstring ComparableFolder(const std::wstring& folder) {
    std::wstring full(32768, L'\0');
    DWORD n = ::GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                 nullptr);
    if (n == 0 || n >= full.size()) return {};
    full.resize(n);
    std::wstring longer(32768, L'\0');
    n = ::GetLongPathNameW(full.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    if (n > 0 && n < longer.size()) full.assign(longer.data(), n);
    for (wchar_t& c : full)
        if (c == L'/') c = L'\\';
    if (full.back() != L'\\') full += L'\\';
    ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    return full;
}

}  // namespace

bool IsProgramsFolder(const std::string& folder) {
    if (folder.empty()) return false;
    const std::wstring mine = ComparableFolder(win32::Wide(folder));
    if (mine.empty()) return false;
    for (const KNOWNFOLDERID& id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86}) {
        PWSTR path = nullptr;
        if (::SHGetKnownFolderPath(id, 0, nullptr, &path) == S_OK) {
            const std::wstring programs = ComparableFolder(path);
            if (!programs.empty() && mine.compare(0, programs.size(), programs) == 0) {
                ::CoTaskMemFree(path);
                return true;
            }
        }
        ::CoTaskMemFree(path);
    }
    return false;
}

std::string UserDataFolder() {
    wchar_t buffer[32768];
    const DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, 32768);
    std::string base;
    if (n > 0 && n < 32768) {
        base = win32::Utf8(std::wstring(buffer, n));
    } else if (const DWORD m = ::GetTempPathW(32768, buffer); m > 0 && m < 32768) {
        base = win32::Utf8(std::wstring(buffer, m));
    } else {
        base = ".";
    }
    return WithSeparator(base) + "Orbidex\\";
}

bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}

void RaiseProcessPriority() {
    // Windows since NT 5 has the "above normal" class; older ones only "high".
    ::SetPriorityClass(::GetCurrentProcess(), ABOVE_NORMAL_PRIORITY_CLASS);
}

void LowerThreadPriority() {
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

void SetInterruptHandler(void (*handler)()) {
    gInterruptHandler.store(handler);
    if (!gCtrlHandlerInstalled)
        gCtrlHandlerInstalled = ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void RestoreInterruptHandler() {
    if (gCtrlHandlerInstalled) ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    gCtrlHandlerInstalled = false;
    gInterruptHandler.store(nullptr);
}

int DivertStdoutToStderr() {
    std::fflush(stdout);
    const int out = _fileno(stdout);
    const int saved = _dup(out);
    if (saved >= 0 && _dup2(_fileno(stderr), out) < 0) {
        _close(saved);
        return -1;
    }
    return saved;
}

void RestoreStdout(int token) {
    if (token < 0) return;
    std::fflush(stdout);
    _dup2(token, _fileno(stdout));
    _close(token);
}

void PrepareConsole() {
    // The messages are UTF-8: the console shows them as such whatever its code page was.
    ::SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(win32::Utf8(wide[i]));
    ::LocalFree(wide);
    return args;
}

}  // namespace orbidex
