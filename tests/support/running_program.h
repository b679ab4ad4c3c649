#pragma once
// A program run in a child process while the test watches it: its standard output and error go
// to files that can be read at any time (to wait for a line), its standard input is a pipe the
// test writes control lines to, and it can be interrupted as Ctrl+C would.
//
//   test::RunningProgram vp(ORBIDEX_VPRINTER, {"--no-announce"}, dir);
//   ASSERT_TRUE(vp.WaitForOutput("orbidex-vprinter: /dev/pts/"));
//   vp.Send("quit");
//   EXPECT_EQ(vp.Wait(10000), 0);
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orbidex::test {

class RunningProgram {
  public:
    // `folder` holds the output files; `env` is added to (or replaces in) this process's
    // environment for the child. Started() says whether it runs.
    RunningProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder, const std::map<std::string, std::string>& env = {});
    ~RunningProgram();  // a program still running is killed and waited for
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return pid_ > 0; }
    // Writes `line` and a line feed to its standard input.
    void Send(const std::string& line);
    void Interrupt();
    // Its exit status (128 + the signal that ended it), or nullopt while it still runs after
    // `timeoutMs`.
    std::optional<int> Wait(int timeoutMs);

    std::string Output() const;
    std::string Errors() const;
    // True once the standard output (or error) holds `text` at or after byte `from`.
    bool WaitForOutput(const std::string& text, int timeoutMs = 10000, size_t from = 0) const;
    bool WaitForErrors(const std::string& text, int timeoutMs = 10000, size_t from = 0) const;

  private:
    int pid_ = -1;
    int input_ = -1;
    std::optional<int> status_;
    std::string outPath_, errPath_;
};

}  // namespace orbidex::test
