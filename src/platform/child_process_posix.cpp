/*
 * Starts a program with posix_spawn and collects its standard output and error through two pipes.
 * Start gives each pipe its own reader thread, which fills a string in State until the pipe ends.
 * Wait polls for the end of the program, stores its status and joins the readers, after which the
 * strings no longer change. The stored status also tells Running, Interrupt and the destructor
 * that the process has been collected and its pid must not be signalled.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/system_error.h"

extern char** environ;

namespace orbidex {
namespace {

// Takes over fd and closes it at the end of the data. It runs on a thread of its own, so a program
// that writes a lot to one pipe is not held up while the other is being read.
void ReadAll(int fd, std::string* into) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            into->append(buffer, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    ::close(fd);
}

}  // namespace

// Lives on the heap, so the readers' pointers to out and err stay valid when the ChildProcess is
// moved.
struct ChildProcess::State {
    pid_t pid = -1;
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
    // A moved-from object has no state and nothing to clean up.
    if (!state_) return;
    if (Running()) {
        ::kill(state_->pid, SIGKILL);
        int status = 0;
        // Waiting after the kill collects the process, so no zombie is left; a signal that
        // interrupts the wait only repeats it.
        while (::waitpid(state_->pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    state_->JoinReaders();
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         std::string* error) {
    int out[2], err[2];
    // O_CLOEXEC keeps the pipe ends themselves out of the new program. The copies that dup2 makes
    // as descriptors 1 and 2 lack the flag and stay open there.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        if (error) *error = SystemErrorText(errno);
        return false;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        if (error) *error = SystemErrorText(errno);
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    std::vector<std::string> argText = {program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers are taken only after argText is complete, since growing the vector could move
    // the strings. argText must outlive the spawn call.
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const int spawned =
        ::posix_spawn(&state_->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The parent's writing ends are closed by now, as a reader would never see the end of its pipe
    // while they stayed open. posix_spawn returns the error number itself, hence no errno here.
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        state_->pid = -1;
        if (error) *error = program + ": " + SystemErrorText(spawned);
        return false;
    }
    state_->outReader = std::thread(ReadAll, out[0], &state_->out);
    state_->errReader = std::thread(ReadAll, err[0], &state_->err);
    return true;
}

// A timeout of 0 checks once. A stored status is returned again without asking the system, and
// before a successful Start the result is nullopt.
std::optional<int> ChildProcess::Wait(int timeoutMs) {
    if (state_->status || state_->pid <= 0) return state_->status;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(state_->pid, &status, WNOHANG);
        if (done == state_->pid) {
            // A normal exit keeps its code, while an end by SIGKILL (9) reads as 128 + 9 = 137.
            state_->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            state_->JoinReaders();
            return state_->status;
        }
        if (done < 0 && errno != EINTR) {
            state_->status = 128;  // not our child any more: nothing to wait for
            state_->JoinReaders();
            return state_->status;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return std::nullopt;
        // Sleeps 5 ms at most, and less near the deadline: with 2 ms left it sleeps 2 ms.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(5)));
    }
}

void ChildProcess::Interrupt() {
    if (Running()) ::kill(state_->pid, SIGINT);
}

// Tells whether the status has been collected, not whether the program is still executing: it
// stays true after an exit until Wait notices. Until then the system keeps the pid reserved, so a
// signal cannot reach another process.
bool ChildProcess::Running() const {
    return state_ && state_->pid > 0 && !state_->status;
}

const std::string& ChildProcess::Output() const {
    return state_->out;
}

const std::string& ChildProcess::Errors() const {
    return state_->err;
}

}  // namespace orbidex
