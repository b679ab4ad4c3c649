#pragma once
// The virtual printer on a pty inside the test process: end-to-end tests open Device() like a
// serial port and talk to a real engine. No pacing and no announcement unless asked for.
//
//   test::VirtualPrinter printer;                         // TR-30 M at 9600 bit/s
//   ORBIDEX_PORTS="COM1=" + printer.Device() ... or OpenPort(printer.Device(), 9600, false)
//   printer.SetRegister(82, "010054");
//   printer.Faults([](vprinter::Faults& f) { f.silent = true; });
//   printer.SwitchOff(); ... printer.SwitchOn();
#include <functional>
#include <string>
#include <vector>

#include "vprinter/pty_printer.h"

namespace orbidex::test {

class VirtualPrinter {
  public:
    explicit VirtualPrinter(vprinter::PrinterState initial = {},
                            vprinter::PtyOptions options = NoPacing());
    ~VirtualPrinter();

    static vprinter::PtyOptions NoPacing() {
        vprinter::PtyOptions o;
        o.pacing = false;
        o.announce = false;
        return o;
    }

    // "/dev/pts/N" while on.
    std::string Device() const { return printer_.Device(); }

    // Runs `f` on the engine under its lock.
    template <class F>
    auto With(F&& f) {
        return printer_.WithEngine(std::forward<F>(f));
    }
    void SetRegister(int number, std::string content);
    void ClearRegister(int number);
    void Faults(const std::function<void(vprinter::Faults&)>& change);
    void State(const std::function<void(vprinter::PrinterState&)>& change);
    vprinter::PrinterState StateCopy();
    // Frames received so far (oldest first, the engine keeps the last 256).
    std::vector<std::string> Frames();

    // The k-th frame from now on (1: the next) fails: an error reply (`code`), silence from
    // then on, or the printer switched off.
    void FailAt(uint64_t k, vprinter::Faults::FailKind kind, std::string code = "088");
    // Replies pass through a buffering USB adapter (held `holdMs`, at most `packetBytes` per
    // delivery; 0 for no limit).
    void Adapter(uint32_t holdMs, size_t packetBytes = 0);

    void SwitchOff() { printer_.SwitchOff(); }
    void SwitchOn();
    vprinter::PtyPrinter& Pty() { return printer_; }

  private:
    vprinter::PtyPrinter printer_;
};

}  // namespace orbidex::test
