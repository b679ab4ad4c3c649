#pragma once
// Runs a program of the build (orbidexctl) as a child, the way a user or a script does, and
// gives back its exit status and what it wrote.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orbidex::test {

struct ChildRun {
    int status = -1;  // exit status; 128 + signal when a signal ended it; -1: never ran, or hung
    std::string out, err;
};

// `program args...` and this process's environment with `env` laid over it, as the null-ended
// arrays posix_spawn takes; the texts live in the object.
class SpawnText {
  public:
    SpawnText(const std::string& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env);
    SpawnText(const SpawnText&) = delete;
    SpawnText& operator=(const SpawnText&) = delete;
    char* const* Argv() { return argv_.data(); }
    char* const* Envp() { return envp_.data(); }

  private:
    std::vector<std::string> argText_, envText_;
    std::vector<char*> argv_, envp_;
};

// Runs `program` with `args` (no shell in between), standard input empty, standard output and
// error through files in `folder`. The environment is this process's with `env` laid over it.
// A child still running after `timeoutMs` is killed and reported with status -1.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env,
                  const std::filesystem::path& folder, int timeoutMs = 60000);

// A command line's words: split at blanks, 'single quotes' keep blanks inside a word.
std::vector<std::string> Words(const std::string& line);

// A file's bytes (empty when there is no such file).
std::string Slurp(const std::filesystem::path& path);

}  // namespace orbidex::test
