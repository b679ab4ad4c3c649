/*
 * Runs posted jobs one at a time on a single worker thread. Post appends under the mutex and wakes
 * Run, which takes jobs from the front; wake_ signals work or stopping, idle_ signals that nothing
 * is queued or running. Stopping is final.
 */
#include "platform/job_queue.h"

#include <chrono>
#include <cstdio>
#include <exception>

namespace orbidex {

JobQueue::JobQueue() : worker_([this] { Run(); }) {}

JobQueue::~JobQueue() {
    Stop();
}

bool JobQueue::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

std::size_t JobQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size() + (running_ ? 1 : 0);
}

bool JobQueue::WaitIdle(int timeoutMs) {
    std::unique_lock lock(mutex_);
    // Jobs posted during the wait count too, and a job calling this sees itself running until the
    // timeout.
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return jobs_.empty() && !running_; });
}

void JobQueue::CancelPending() {
    std::lock_guard lock(mutex_);
    jobs_.clear();
    // With a job still running, Run sends this signal when it finishes.
    if (!running_) idle_.notify_all();
}

void JobQueue::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    // A job may call Stop, but a thread cannot join itself.
    if (worker_.joinable() && !OnWorker()) worker_.join();
    idle_.notify_all();
}

void JobQueue::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) break;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set under the same lock as the pop, so WaitIdle never sees a gap between queued and
        // running.
        running_ = true;
        // Unlocked while the job runs, so other threads can post or cancel meanwhile.
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "orbidex: printer job failed: %s\n", e.what());
        }
        lock.lock();
        running_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
    running_ = false;
    idle_.notify_all();
}

JobQueue& PrinterJobs() {
    static JobQueue queue;
    return queue;
}

}  // namespace orbidex
