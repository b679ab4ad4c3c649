#pragma once
// Another program run beside this one with its output collected: a bench of printers runs one
// orbidexctl per printer.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orbidex {

class ChildProcess {
  public:
    ChildProcess();
    ~ChildProcess();  // a program still running is killed and waited for
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;

    // Starts `program` with `args` after its own name, an empty standard input, and its
    // standard output and error collected. False, with the reason in `error`, when it could not
    // be started.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               std::string* error = nullptr);
    // Waits at most `timeoutMs` for the program to end: its exit status (128 + the signal when
    // a signal ended it), or nullopt while it still runs.
    std::optional<int> Wait(int timeoutMs);
    // Asks the program to stop, as Ctrl+C would.
    void Interrupt();
    bool Running() const;

    // What it wrote; whole once Wait has returned its status.
    const std::string& Output() const;
    const std::string& Errors() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orbidex
