/*
 * Implements the process services with POSIX calls and Linux's /proc. Exit signals pass through
 * one static function that calls whatever handler is stored in an atomic pointer, while the
 * previous signal actions are kept for restoring. Standard output is diverted by swapping
 * descriptors, and the token from DivertStdoutToStderr must go back to RestoreStdout, which closes
 * it.
 */
#include "platform/process.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace orbidex {
namespace {

std::atomic<void (*)()> gInterruptHandler{nullptr};
// Ctrl+C, kill's default and a closed terminal all ask the same thing: end, keeping what is
// done.
constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Entry i holds the earlier action of kExitSignals[i]; meaningful only while gInstalled is true.
struct sigaction gPrevious[std::size(kExitSignals)];
bool gInstalled = false;

// Runs in signal context, so it does no more than load the pointer and call it. A null handler
// means the signal is ignored.
void OnExitSignal(int) {
    if (auto handler = gInterruptHandler.load()) handler();
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::string RunningExecutablePath() {
    char path[PATH_MAX];
    // readlink does not add a terminating null, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n <= 0 ? std::string() : std::string(path, static_cast<size_t>(n));
}

std::string RunningExecutableFolder() {
    const std::string exe = RunningExecutablePath();
    if (exe.empty()) return "./";
    // "/usr/bin/orbidex" gives "/usr/bin/"; a program in the root leaves an empty string, which
    // WithSlash turns into "/".
    return WithSlash(exe.substr(0, exe.find_last_of('/')));
}

bool IsFolderWritable(const std::string& folder) {
    return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

bool IsProgramsFolder(const std::string&) {
    return false;
}

std::string UserDataFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return WithSlash(data) + "orbidex/";
    const char* home = std::getenv("HOME");
    return WithSlash(home && *home ? home : "/tmp") + ".local/share/orbidex/";
}

bool IsPathSeparator(char c) {
    return c == '/';
}

// Lowering the nice value usually needs a privilege. The result is ignored, so a refusal leaves
// the priority as it was.
void RaiseProcessPriority() {
    ::setpriority(PRIO_PROCESS, 0, -5);
}

// Linux keeps a nice value per thread, so passing the thread id leaves the other threads alone.
void LowerThreadPriority() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
}

void SetInterruptHandler(void (*handler)()) {
    // Stored before the signals are hooked, so the first one to arrive already finds it.
    gInterruptHandler.store(handler);
    // A second call just swaps the handler. Hooking again would save OnExitSignal itself as the
    // previous action, and the original could not be restored.
    if (gInstalled) return;
    // Zeroed flags leave SA_RESTART off, so a blocking call can return with EINTR when a signal
    // arrives.
    struct sigaction action {};
    action.sa_handler = OnExitSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kExitSignals); ++i)
        sigaction(kExitSignals[i], &action, &gPrevious[i]);
    gInstalled = true;
}

void RestoreInterruptHandler() {
    if (gInstalled)
        for (size_t i = 0; i < std::size(kExitSignals); ++i)
            sigaction(kExitSignals[i], &gPrevious[i], nullptr);
    gInstalled = false;
    gInterruptHandler.store(nullptr);
}

int DivertStdoutToStderr() {
    // Text still in the buffer belongs to the old destination and must leave before the descriptor
    // changes.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    if (saved >= 0 && ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        ::close(saved);
        return -1;
    }
    return saved;
}

void RestoreStdout(int token) {
    if (token < 0) return;
    // Sends what was printed during the diversion to standard error before the real output
    // returns.
    std::fflush(stdout);
    ::dup2(token, STDOUT_FILENO);
    ::close(token);
}

// Numbers are not included: LC_NUMERIC keeps its current setting, so the decimal separator does
// not change here.
void PrepareConsole() {
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace orbidex
