#include "support/running_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "support/wait_until.h"

extern char** environ;

namespace orbidex::test {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Holds(const std::string& path, const std::string& text, size_t from) {
    const std::string all = Slurp(path);
    return all.size() > from && all.find(text, from) != std::string::npos;
}

}  // namespace

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& folder,
                               const std::map<std::string, std::string>& env) {
    static int count = 0;
    const std::string stem = folder + "/program-" + std::to_string(++count);
    outPath_ = stem + ".out";
    errPath_ = stem + ".err";

    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string item(*e);
        const size_t eq = item.find('=');
        if (eq != std::string::npos) all[item.substr(0, eq)] = item.substr(eq + 1);
    }
    for (const auto& [key, value] : env) all[key] = value;
    std::vector<std::string> envText;
    for (const auto& [key, value] : all) envText.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = {program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[0]);
    input_ = pipeFds[1];
}

RunningProgram::~RunningProgram() {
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
    if (status_ || pid_ <= 0) return status_;
    int status = 0;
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
