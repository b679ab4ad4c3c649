/*
 * Runs a program to its end or a time limit and hands back its exit status and output. SpawnText
 * prepares the argument and environment arrays, RunChild sends the child's output to two files in
 * the given folder, and Slurp reads them once the child is gone. Words separately splits a command
 * line into arguments.
 */
#include "support/child_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "support/wait_until.h"

extern char** environ;

namespace orbidex::test {

// The pointer arrays point into the strings held by this object, so each list of strings is
// completed before its pointers are taken: a later push_back could move the text. Both arrays end
// in a null pointer, as posix_spawn requires.
SpawnText::SpawnText(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        const std::string item(*e);
        const size_t eq = item.find('=');
        if (eq != std::string::npos) merged[item.substr(0, eq)] = item.substr(eq + 1);
    }
    // Applied after the inherited environment, so the caller's value wins for a name in both.
    for (const auto& [key, value] : env) merged[key] = value;
    for (const auto& [key, value] : merged) envText_.push_back(key + "=" + value);
    for (auto& e : envText_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
    argText_ = {program};
    argText_.insert(argText_.end(), args.begin(), args.end());
    for (auto& a : argText_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
}

ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env,
                  const std::filesystem::path& folder, int timeoutMs) {
    SpawnText text(program, args, env);
    const std::filesystem::path out = folder / "stdout", err = folder / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ChildRun run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, text.Argv(), text.Envp()) == 0) {
        int status = 0;
        // WNOHANG makes each poll return at once. The poll that succeeds also reaps the child;
        // after a timeout it is killed and reaped by a blocking wait, and run.status keeps its
        // initial value.
        const bool ended =
            WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
        if (ended) {
            // Death by signal follows the shell's convention: SIGKILL, 9, gives 137.
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
}

// Splits at spaces outside single quotes; the quotes themselves are dropped. For example, a 'b c'
// '' gives three words: a, b c and an empty one. An unclosed quote runs to the end of the line.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '\'') {
            quoted = !quoted;
            // Set on the quote itself, so that '' still counts as a word.
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// A file that cannot be opened reads as an empty string.
std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace orbidex::test
