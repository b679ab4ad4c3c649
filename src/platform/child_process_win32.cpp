/*
 * Starts a program with CreateProcessW and collects its standard output and error through two
 * inherited pipes. Start builds one quoted command line, hands the writing ends to the child and
 * leaves the reading ends to two threads that fill strings in State. Wait waits on the process
 * handle, stores an exit status in the POSIX style and joins the readers, so that the output is
 * whole. The handle stays open until the destructor, which first ends a program whose status was
 * never collected.
 */
#include "platform/child_process.h"

#include <thread>

#include "platform/win32_util.h"

namespace orbidex {
namespace {

// One argument quoted so that the C runtime's parser gives it back unchanged.
std::wstring Quoted(const std::wstring& arg) {
    // Backslashes alone need no quotes, so C:\dir passes unchanged. An empty argument does need
    // them, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    // Backslashes are held back until the next character shows their meaning. In a\"b the single
    // one stands before a quote, so 1 * 2 + 1 = 3 are written, then the quote; before an ordinary
    // character the count stays as it is.
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes stand before the closing quote and are doubled, or the last one would
    // escape it.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// Takes over the pipe handle. ReadFile fails once every writing end is closed and the data has
// been read, which is the normal end of the loop.
void ReadAll(HANDLE pipe, std::string* into) {
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) into->append(buffer, n);
    ::CloseHandle(pipe);
}

}  // namespace

struct ChildProcess::State {
    HANDLE process = nullptr;
    // Also the id of the child's process group, because Start creates the process as the head of a
    // new group; Interrupt needs it.
    DWORD id = 0;
    std::optional<int> status;
    std::string out, err;
    std::thread outReader, errReader;

    void JoinReaders() {
        if (outReader.joinable()) outReader.join();
        if (errReader.joinable()) errReader.join();
    }
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

ChildProcess::~ChildProcess() {
    // A moved-from object has no state. Otherwise a running program is ended with 137, the number
    // that POSIX gives for SIGKILL (128 + 9).
    if (!state_) return;
    if (Running()) {
        ::TerminateProcess(state_->process, 137);
        ::WaitForSingleObject(state_->process, INFINITE);
    }
    state_->JoinReaders();
    if (state_->process) ::CloseHandle(state_->process);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         std::string* error) {
    auto fail = [&](DWORD code) {
        if (error) *error = program + ": " + win32::ErrorMessage(code);
        return false;
    };
    // TRUE makes the pipe and NUL handles inheritable; the child can use only handles that it
    // inherits.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!::CreatePipe(&outRead, &outWrite, &inherit, 0)) return fail(::GetLastError());
    if (!::CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        // Read before the CloseHandle calls, which could change the last error.
        const DWORD code = ::GetLastError();
        ::CloseHandle(outRead);
        ::CloseHandle(outWrite);
        return fail(code);
    }
    // Only the writing ends go to the child.
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);

    // The program's name is the first word of the command line, as the child expects in its
    // argv[0]. CreateProcessW may write into this buffer, so it is a string that can be modified.
    std::wstring commandLine = Quoted(win32::Wide(program));
    for (const std::string& arg : args) commandLine += L" " + Quoted(win32::Wide(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag the three standard handles set below would be ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input != INVALID_HANDLE_VALUE ? input : nullptr;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION info{};
    // A group of its own, so that Interrupt reaches this child alone.
    const BOOL started = ::CreateProcessW(
        win32::Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
        CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info);
    // Kept before the clean-up calls. The parent's writing ends are closed on success too, since
    // the readers would otherwise wait for an end that never comes.
    const DWORD code = ::GetLastError();
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    if (input != INVALID_HANDLE_VALUE) ::CloseHandle(input);
    if (!started) {
        ::CloseHandle(outRead);
        ::CloseHandle(errRead);
        return fail(code);
    }
    ::CloseHandle(info.hThread);
    state_->process = info.hProcess;
    state_->id = info.dwProcessId;
    state_->outReader = std::thread(ReadAll, outRead, &state_->out);
    state_->errReader = std::thread(ReadAll, errRead, &state_->err);
    return true;
}

// Blocks on the process handle instead of polling. Pass zero or more: -1 would convert to
// INFINITE. Exit codes up to 255 are kept and larger ones become 130, so 3 stays 3 and 0xC000013A
// gives 130.
std::optional<int> ChildProcess::Wait(int timeoutMs) {
    if (state_->status || !state_->process) return state_->status;
    if (::WaitForSingleObject(state_->process, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
        return std::nullopt;
    // Stands as the status if the exit code cannot be read.
    DWORD code = 1;
    ::GetExitCodeProcess(state_->process, &code);
    // An end by Ctrl+C or Ctrl+Break (STATUS_CONTROL_C_EXIT) reads as the POSIX 128 + SIGINT.
    state_->status = code > 255 ? 130 : static_cast<int>(code);
    state_->JoinReaders();
    return state_->status;
}

// Sends Ctrl+Break because Ctrl+C cannot be aimed at a single process group. If the event cannot
// be sent, the process is ended with 130, so that Wait reports the same number as for an
// interrupt.
void ChildProcess::Interrupt() {
    if (!Running()) return;
    // Without a console to share (a program started from a window, or Wine without one), no
    // console event reaches the child: it is ended instead, as Ctrl+C ends a program.
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, state_->id))
        ::TerminateProcess(state_->process, 130);
}

// False only before a successful Start, after Wait has stored a status, or when moved from; a
// program that has ended still counts as running until Wait is called.
bool ChildProcess::Running() const {
    return state_ && state_->process && !state_->status;
}

const std::string& ChildProcess::Output() const {
    return state_->out;
}

const std::string& ChildProcess::Errors() const {
    return state_->err;
}

}  // namespace orbidex
