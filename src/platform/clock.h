#pragma once
// The process's clock: monotonic milliseconds, sleeping, and waiting on a condition with a
// deadline. Protocol waits, retries and pauses go through it, so that a test can run them in
// simulated time (SimulatedClock); byte timing on a line keeps to the machine's own clock
// (RealTickMs).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace orbidex {

// Milliseconds on the process's monotonic clock (never jumps with the wall clock).
uint64_t TickMs();
void SleepMs(int milliseconds);
// Waits on `cv` (with `lock` held) until `ready()` or the clock reaches `deadlineMs`;
// returns ready().
bool WaitUntilMs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 uint64_t deadlineMs, const std::function<bool()>& ready);

// The machine's monotonic milliseconds, whatever clock the process runs on: the read
// interval that ends a chunk on a line is real time.
uint64_t RealTickMs();

class ClockSource {
  public:
    virtual ~ClockSource() = default;
    virtual uint64_t NowMs() = 0;
    virtual void Sleep(int milliseconds) = 0;
    virtual bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                           uint64_t deadlineMs, const std::function<bool()>& ready) = 0;
};

// Puts `clock` in place of the real clock (nullptr: the real clock again). For tests; set
// while no other thread waits.
void SetClock(ClockSource* clock);

// What a source of work outside the clock's waiters (a line, a printer) has in hand.
struct Activity {
    bool busy = false;                   // working now: time must not move on
    std::optional<uint64_t> nextWakeMs;  // otherwise idle until this time (none: until poked)
};

// Time that moves only when nothing is left to do before the next deadline: a waiter's
// deadline or a source's next wake comes at once when every source is idle, however loaded
// the machine is. Meant for one thread at work at a time (the thread that waits is the one
// the time passes for).
class SimulatedClock final : public ClockSource {
  public:
    explicit SimulatedClock(uint64_t startMs = 1000000);
    ~SimulatedClock() override;

    uint64_t NowMs() override;
    void Sleep(int milliseconds) override;
    bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   uint64_t deadlineMs, const std::function<bool()>& ready) override;

    // A source and how to wake it when time moves on (its own wake may have come). Returns
    // its id for RemoveSource.
    int AddSource(std::function<Activity()> probe, std::function<void()> wake);
    void RemoveSource(int id);

  private:
    struct Source {
        int id;
        std::function<Activity()> probe;
        std::function<void()> wake;
    };
    void TryAdvance();

    std::atomic<uint64_t> now_;
    std::mutex mutex_;
    std::multiset<uint64_t> deadlines_;  // of the waiters
    std::vector<Source> sources_;
    int nextId_ = 1;
    std::mutex advanceMutex_;  // one advance at a time
};

}  // namespace orbidex
