#pragma once
// A paced virtual printer in a process of its own, so that the printer's work never shares a
// process (nor its scheduler time) with the reader being measured.
//
//   bench::PrinterProcess printer(state);   // forks; Device() is empty when it did not start
//   OpenPort(printer.Device(), speed, false) ...
// The child serves until the parent closes its pipe (the destructor), then stops the printer.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "vprinter/pty_printer.h"

namespace orbidex::bench {

class PrinterProcess {
  public:
    // `prepare` runs in the child on the engine before the device is announced (a tape to
    // fill, say).
    explicit PrinterProcess(const vprinter::PrinterState& state,
                            const std::function<void(vprinter::Engine&)>& prepare = {}) {
        int toParent[2], down[2];
        if (pipe(toParent) != 0) return;
        if (pipe(down) != 0) {
            close(toParent[0]);
            close(toParent[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(toParent[0]);
            close(down[1]);
            Serve(state, prepare, toParent[1], down[0]);
        }
        close(toParent[1]);
        close(down[0]);
        toChild_ = down[1];
        char c;
        while (pid_ > 0 && read(toParent[0], &c, 1) == 1 && c != '\n') device_ += c;
        close(toParent[0]);
    }
    ~PrinterProcess() {
        if (toChild_ >= 0) close(toChild_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    PrinterProcess(const PrinterProcess&) = delete;
    PrinterProcess& operator=(const PrinterProcess&) = delete;

    const std::string& Device() const { return device_; }

  private:
    // The child: starts the printer, writes its device on `out`, then serves until `in`
    // reaches end of file.
    [[noreturn]] static void Serve(const vprinter::PrinterState& state,
                                   const std::function<void(vprinter::Engine&)>& prepare, int out,
                                   int in) {
        vprinter::PtyOptions options;
        options.pacing = true;
        options.announce = false;
        vprinter::PtyPrinter printer(state, options);
        std::string error;
        if (!printer.Start(&error)) _exit(2);
        if (prepare) printer.WithEngine(prepare);
        std::string device = printer.Device() + "\n";
        if (write(out, device.data(), device.size()) < 0) _exit(3);
        char byte;
        while (read(in, &byte, 1) > 0) {
        }
        printer.Stop();
        _exit(0);
    }

    pid_t pid_ = -1;
    int toChild_ = -1;
    std::string device_;
};

}  // namespace orbidex::bench
