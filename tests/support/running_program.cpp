/*
 * Starts a program with posix_spawn and lets the test follow it while it runs. Waiting for output
 * means rereading the file until the wanted text shows up. status_ stays empty until Wait has
 * collected the child; Interrupt and the destructor use it to tell whether the process id still
 * belongs to that child.
 */
#include "support/running_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/child_run.h"
#include "support/wait_until.h"

namespace orbidex::test {
namespace {

// `from` skips output already seen: take Output().size() before a command and pass it to match
// what follows.
bool Holds(const std::string& path, const std::string& text, size_t from) {
    const std::string all = Slurp(path);
    return all.size() > from && all.find(text, from) != std::string::npos;
}

}  // namespace

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& folder,
                               const std::map<std::string, std::string>& env) {
    // The counter keeps the files of several programs in one folder apart.
    static int count = 0;
    const std::string stem = folder + "/program-" + std::to_string(++count);
    outPath_ = stem + ".out";
    errPath_ = stem + ".err";

    SpawnText text(program, args, env);

    int pipeFds[2];
    // O_CLOEXEC keeps the write end out of the child. With its own copy open, the child would not
    // see end of file when input_ closes.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, text.Argv(), text.Envp()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[0]);
    input_ = pipeFds[1];
}

RunningProgram::~RunningProgram() {
    // A collected child is left alone, since the system may have given its id to another process.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (input_ >= 0) ::close(input_);
}

void RunningProgram::Send(const std::string& line) {
    const std::string text = line + "\n";
    size_t done = 0;
    while (input_ >= 0 && done < text.size()) {
        const ssize_t n = ::write(input_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

void RunningProgram::Interrupt() {
    if (pid_ > 0 && !status_) ::kill(pid_, SIGINT);
}

std::optional<int> RunningProgram::Wait(int timeoutMs) {
    // waitpid collects a child once, so a later call returns the kept status.
    if (status_ || pid_ <= 0) return status_;
    int status = 0;
    // A child ended by SIGKILL (9) gives 128 + 9 = 137.
    if (WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutMs))
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

std::string RunningProgram::Output() const {
    return Slurp(outPath_);
}

std::string RunningProgram::Errors() const {
    return Slurp(errPath_);
}

bool RunningProgram::WaitForOutput(const std::string& text, int timeoutMs, size_t from) const {
    return WaitUntil([&] { return Holds(outPath_, text, from); }, timeoutMs);
}

bool RunningProgram::WaitForErrors(const std::string& text, int timeoutMs, size_t from) const {
    return WaitUntil([&] { return Holds(errPath_, text, from); }, timeoutMs);
}

}  // namespace orbidex::test
