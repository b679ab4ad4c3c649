/*
 * Exercises a queue whose single worker thread runs posted functions: their order, waiting for
 * idle, stopping, cancelling and a job that throws. Where timing matters, a job blocks on a future
 * until the test releases it, so no test has to guess with sleeps how far the worker has got.
 */
#include "platform/job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

using namespace orbidex;

TEST(JobQueue, RunsJobsInOrderOnOneThreadAndReportsIdle) {
    JobQueue queue;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 20; ++i) {
        queue.Post([&, i] {
            order.push_back(i);  // one worker: no lock needed
            threads.push_back(std::this_thread::get_id());
        });
    }
    // Besides bounding the wait, this makes the two vectors readable without a lock: the worker
    // has finished with them.
    ASSERT_TRUE(queue.WaitIdle(5000));
    EXPECT_EQ(queue.Pending(), 0u);
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
    for (const auto& id : threads) EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(JobQueue, StopLetsTheRunningJobFinishAndDropsTheRest) {
    JobQueue queue;
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran{0};
    queue.Post([&] {
        started.set_value();
        released.wait();
        ++ran;
    });
    queue.Post([&] { ++ran; });
    // Makes sure the first job is already running. Otherwise Stop could come before it began, and
    // it might be dropped with the second.
    started.get_future().wait();
    EXPECT_TRUE(queue.Busy());
    EXPECT_FALSE(queue.WaitIdle(10));
    std::thread stopper([&] { queue.Stop(); });
    // Release the running job only once Stop has taken effect (Post refuses from then on).
    while (queue.Post([] {})) std::this_thread::yield();
    release.set_value();
    stopper.join();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_FALSE(queue.Post([&] { ++ran; }));
}

TEST(JobQueue, AThrowingJobDoesNotEndTheWorker) {
    JobQueue queue;
    std::atomic<bool> after{false};
    queue.Post([] { throw std::runtime_error("boom"); });
    queue.Post([&] { after = true; });
    ASSERT_TRUE(queue.WaitIdle(5000));
    EXPECT_TRUE(after);
}

TEST(JobQueue, CancelPendingDropsQueuedJobsAndTheQueueGoesOn) {
    JobQueue queue;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran{0};
    queue.Post([&] { released.wait(); });
    queue.Post([&] { ++ran; });
    // Whether or not the worker has already taken the blocking job, the counting job behind it is
    // still queued here, so `ran` must stay 0.
    queue.CancelPending();
    release.set_value();
    ASSERT_TRUE(queue.WaitIdle(5000));
    EXPECT_EQ(ran.load(), 0);
    EXPECT_TRUE(queue.Post([&] { ++ran; }));
    ASSERT_TRUE(queue.WaitIdle(5000));
    EXPECT_EQ(ran.load(), 1);
}
