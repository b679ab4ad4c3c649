// The simulated clock: time jumps to the next deadline or source event only while every
// source is idle, so a wait's outcome never depends on how fast the machine is.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"

namespace orbidex {
namespace {

struct SimulatedClockTest : ::testing::Test {
    SimulatedClock clock{5000};
    void SetUp() override { SetClock(&clock); }
    void TearDown() override { SetClock(nullptr); }
};

TEST_F(SimulatedClockTest, IdleSourcesLetTheDeadlineComeAtOnce) {
    clock.AddSource([] { return Activity{}; }, {});
    SleepMs(40000);
    EXPECT_EQ(TickMs(), 45000u);
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock lock(m);
    EXPECT_FALSE(WaitUntilMs(cv, lock, TickMs() + 6000, [] { return false; }));
    EXPECT_EQ(TickMs(), 51000u);
}

// A source's event before the deadline comes first, and what it does is seen by the waiter
// before its deadline passes.
TEST_F(SimulatedClockTest, SourceEventComesBeforeALaterDeadline) {
    std::mutex m;
    std::condition_variable cv;
    bool replied = false;
    std::atomic<bool> woken{false};
    const uint64_t event = TickMs() + 40000;
    clock.AddSource(
        [&] {
            std::lock_guard lock(m);
            Activity a;
            if (!replied) a.nextWakeMs = event;
            return a;
        },
        [&] { woken = true; });
    std::thread source([&] {
        while (!woken) std::this_thread::yield();
        std::lock_guard lock(m);
        replied = true;
        cv.notify_all();
    });
    std::unique_lock lock(m);
    EXPECT_TRUE(WaitUntilMs(cv, lock, TickMs() + 60000, [&] { return replied; }));
    lock.unlock();
    source.join();
    EXPECT_GE(TickMs(), event);
    EXPECT_LT(TickMs(), event + 20000);
}

// While a source is busy, time stands still however long the waiter looks.
TEST_F(SimulatedClockTest, BusySourceHoldsTime) {
    std::atomic<bool> busy{true};
    clock.AddSource(
        [&] {
            Activity a;
            a.busy = busy.load();
            return a;
        },
        {});
    std::mutex m;
    std::condition_variable cv;
    std::atomic<int> looks{0};
    std::thread release([&] {
        while (looks < 50) std::this_thread::yield();
        busy = false;
    });
    std::unique_lock lock(m);
    const uint64_t start = TickMs();
    EXPECT_FALSE(WaitUntilMs(cv, lock, start + 100, [&] {
        ++looks;
        return false;
    }));
    lock.unlock();
    release.join();
    EXPECT_GE(looks.load(), 50);
    EXPECT_EQ(TickMs(), start + 100);
}

}  // namespace
}  // namespace orbidex
