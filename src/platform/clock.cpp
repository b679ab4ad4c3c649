/*
 * Sends the process's time calls to one installed clock, which is the real one unless SetClock or
 * a test changes it. The real clock uses steady_clock and ordinary waits. SimulatedClock keeps its
 * own number: each waiter registers its deadline, and TryAdvance jumps to the earliest deadline or
 * source wake once no source has work in hand. The probes and wakes run without the caller's lock
 * or mutex_, because they take locks of their own.
 */
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace orbidex {
namespace {

class RealClock final : public ClockSource {
  public:
    uint64_t NowMs() override { return RealTickMs(); }
    void Sleep(int milliseconds) override {
        if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   uint64_t deadlineMs, const std::function<bool()>& ready) override {
        const uint64_t now = NowMs();
        // The largest value means no deadline. It needs a plain wait, since adding so long a
        // timeout to the present time would overflow.
        if (deadlineMs == std::numeric_limits<uint64_t>::max()) {
            cv.wait(lock, ready);
            return true;
        }
        // A deadline already past becomes a wait of 0, as the unsigned subtraction would otherwise
        // wrap to a huge number.
        return cv.wait_for(lock, std::chrono::milliseconds(deadlineMs > now ? deadlineMs - now : 0),
                           ready);
    }
};

RealClock gRealClock;
std::atomic<ClockSource*> gClock{&gRealClock};

// How long a simulated waiter looks away between checks: real time, only the cost of
// noticing; what it waits for does not depend on it.
constexpr auto kLookAgain = std::chrono::milliseconds(1);

}  // namespace

uint64_t RealTickMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t TickMs() {
    return gClock.load()->NowMs();
}

void SleepMs(int milliseconds) {
    gClock.load()->Sleep(milliseconds);
}

bool WaitUntilMs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 uint64_t deadlineMs, const std::function<bool()>& ready) {
    return gClock.load()->WaitUntil(cv, lock, deadlineMs, ready);
}

void SetClock(ClockSource* clock) {
    // Null is turned into the real clock here, so gClock is never null and the calls above need no
    // check.
    gClock = clock ? clock : &gRealClock;
}

SimulatedClock::SimulatedClock(uint64_t startMs) : now_(startMs) {}

SimulatedClock::~SimulatedClock() {
    ClockSource* self = this;
    // Puts the real clock back only if this one is still installed; a clock installed since then
    // stays.
    gClock.compare_exchange_strong(self, &gRealClock);
}

uint64_t SimulatedClock::NowMs() {
    return now_.load();
}

void SimulatedClock::Sleep(int milliseconds) {
    if (milliseconds <= 0) return;
    std::mutex m;
    std::condition_variable never;
    std::unique_lock lock(m);
    // Nothing signals this condition and it is never ready, so only the deadline ends the wait.
    // Registering it as a deadline is what lets simulated time move to it.
    WaitUntil(never, lock, NowMs() + static_cast<uint64_t>(milliseconds), [] { return false; });
}

bool SimulatedClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                               uint64_t deadlineMs, const std::function<bool()>& ready) {
    std::multiset<uint64_t>::iterator mine;
    {
        std::lock_guard guard(mutex_);
        // A multiset, because two waiters may share a deadline. The iterator later removes this
        // waiter's entry and leaves the equal one.
        mine = deadlines_.insert(deadlineMs);
    }
    for (;;) {
        if (ready() || now_.load() >= deadlineMs) break;
        // The caller's lock is released so that a source can take it while it is probed or woken.
        lock.unlock();
        TryAdvance();
        lock.lock();
        // Checked again because the advance may have reached the deadline or made the condition
        // true; this saves the real pause below.
        if (ready() || now_.load() >= deadlineMs) break;
        cv.wait_for(lock, kLookAgain);
    }
    {
        std::lock_guard guard(mutex_);
        deadlines_.erase(mine);
    }
    return ready();
}

int SimulatedClock::AddSource(std::function<Activity()> probe, std::function<void()> wake) {
    std::lock_guard guard(mutex_);
    // The stored id and the returned one are the same, since nextId_ is raised only on return,
    // under the same lock.
    sources_.push_back({nextId_, std::move(probe), std::move(wake)});
    return nextId_++;
}

void SimulatedClock::RemoveSource(int id) {
    std::lock_guard guard(mutex_);
    std::erase_if(sources_, [id](const Source& s) { return s.id == id; });
}

// With time at 1000, a deadline of 1500 and a source due at 1200, the first call moves to 1200 and
// wakes the sources. Once that work is done and no other wake is set, the next call moves to 1500.
void SimulatedClock::TryAdvance() {
    std::lock_guard one(advanceMutex_);
    std::vector<Source> sources;
    uint64_t target;
    {
        std::lock_guard guard(mutex_);
        if (deadlines_.empty()) return;
        target = *deadlines_.begin();
        sources = sources_;
    }
    // The probes take their sources' own locks, so they run outside ours.
    const uint64_t now = now_.load();
    // Every source is asked before the time changes, so a single busy one stops the advance with
    // nothing altered.
    for (const Source& s : sources) {
        const Activity a = s.probe();
        if (a.busy) return;
        if (a.nextWakeMs) {
            // A wake already due is work in hand.
            if (*a.nextWakeMs <= now) return;
            target = std::min(target, *a.nextWakeMs);
        }
    }
    // A waiter whose deadline has passed may not have removed it yet; time must not go back to it.
    if (target <= now) return;
    now_.store(target);
    for (const Source& s : sources)
        if (s.wake) s.wake();
}

}  // namespace orbidex
