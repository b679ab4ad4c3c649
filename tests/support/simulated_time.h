#pragma once
// The link and a virtual printer on a simulated clock for the life of the object: the
// protocol's waits, retries and pauses (and the printer's own delays) take no real time, and
// a wait runs out only when the printer has nothing left to do before it, at any load.
//
//   test::VirtualPrinter printer;
//   test::SimulatedTime time{printer};  // after the printer: stops before it
#include "link/port.h"
#include "platform/clock.h"
#include "support/virtual_printer.h"

namespace orbidex::test {

class SimulatedTime {
  public:
    explicit SimulatedTime(VirtualPrinter& printer) : clock_(RealTickMs()) {
        vprinter::PtyPrinter* pty = &printer.Pty();
        printerSource_ =
            clock_.AddSource([pty] { return pty->ClockActivity(); }, [pty] { pty->Wake(); });
        lineSource_ = clock_.AddSource(
            [] {
                Activity a;
                a.busy = LineBusy();
                return a;
            },
            {});
        SetClock(&clock_);
    }
    ~SimulatedTime() { SetClock(nullptr); }
    SimulatedTime(const SimulatedTime&) = delete;
    SimulatedTime& operator=(const SimulatedTime&) = delete;

    uint64_t NowMs() { return clock_.NowMs(); }

  private:
    SimulatedClock clock_;
    int printerSource_ = 0;
    int lineSource_ = 0;
};

}  // namespace orbidex::test
