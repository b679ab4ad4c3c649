#pragma once
// The virtual printer on a pseudo-terminal: a thread that feeds what the other side writes to
// the engine and writes the engine's replies back, paced at the line speed. It answers only
// while the speed the other side set on the line equals the printer's own, like a real
// printer whose UART runs at one speed.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "vprinter/engine.h"

namespace orbidex::vprinter {

struct PtyOptions {
    bool pacing = true;        // bytes per second = speed / 10
    bool announce = true;      // symlink in the port map's announcement folder
    std::string announceName;  // default "vp-<pid>-<n>"
    std::string linkPath;      // extra stable symlink to the device (empty: none)
};

class PtyPrinter {
  public:
    // `clock` may be null (the system clock).
    PtyPrinter(PrinterState initial, PtyOptions options, std::unique_ptr<Clock> clock = nullptr);
    ~PtyPrinter();
    PtyPrinter(const PtyPrinter&) = delete;
    PtyPrinter& operator=(const PtyPrinter&) = delete;

    // Creates the pty (powered on) and starts serving. False with `error` set on failure.
    bool Start(std::string* error);
    // Stops serving, closes the pty and withdraws the announcements.
    void Stop();

    // The device served now ("/dev/pts/N"); empty while switched off.
    std::string Device() const;
    // The announcement symlink ("" when not announced) and the --link path.
    std::string AnnouncedPath() const;

    // Switch off: the pty closes and its device disappears; the announcements dangle (the
    // port map skips them) until switched on again on a new pty.
    void SwitchOff();
    bool SwitchOn(std::string* error = nullptr);
    bool IsOn() const;

    // Runs `f` on the engine under the printer's lock (state, faults, registers), then lets
    // the serving thread look again.
    template <class F>
    auto WithEngine(F&& f) {
        struct Poke {
            PtyPrinter* p;
            ~Poke() { p->Poke(); }
        } poke{this};
        std::lock_guard lock(mutex_);
        return f(*engine_);
    }

    // The line speed the other side set, in bit/s (0 when unknown or switched off).
    int OtherSideSpeed() const;

    // For a simulated clock: busy while a frame waits to be read or a reply to be written,
    // otherwise idle until the engine's next event. Wake() makes the serving thread look at
    // the time again.
    Activity ClockActivity() const;
    void Wake() { Poke(); }

  private:
    bool OpenPty(std::string* error);
    void ClosePty();
    void Run();
    void Poke();
    void Announce();

    PtyOptions options_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Engine> engine_;

    mutable std::mutex mutex_;  // engine_, the descriptors and device_
    int master_ = -1;
    int slaveKeep_ = -1;  // keeps the line up while the other side closes and reopens
    int wakeFd_ = -1;
    std::string device_;
    std::string announced_;
    bool running_ = false;
    bool stopping_ = false;
    std::string unsent_;  // taken from the engine but not yet written
    std::string held_;    // held by the buffering adapter (Faults::adapterHoldMs)
    uint64_t heldSinceMs_ = 0;
    // Bytes through the pty since it was opened, and the other side's counts then (the
    // simulated clock's view of bytes still on their way).
    uint64_t slaveId_ = 0;
    LineCounts baseline_;
    uint64_t readCount_ = 0;
    uint64_t writtenCount_ = 0;
    double credit_ = 0;  // pacing: bytes that may be written now
    uint64_t lastCreditMs_ = 0;
    std::thread thread_;
};

// Line speed of a termios speed constant (0 when not one of the usual rates).
int SpeedOfConstant(unsigned constant);

}  // namespace orbidex::vprinter
