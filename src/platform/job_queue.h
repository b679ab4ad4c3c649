#pragma once
// One worker thread that runs jobs in the order they were posted. Printer work from the
// screens goes through one of these, so two screens never talk to the printer at once and
// the user-interface thread never waits for a reply.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orbidex {

class JobQueue {
  public:
    JobQueue();
    ~JobQueue();  // Stop()
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Queues `job`; false once stopped (the job is dropped).
    bool Post(std::function<void()> job);
    // Jobs queued or running.
    std::size_t Pending() const;
    bool Busy() const { return Pending() != 0; }
    // Blocks until every job posted so far has run; false when `timeoutMs` passed first.
    bool WaitIdle(int timeoutMs);
    // Drops the queued jobs (not the running one); the queue stays usable.
    void CancelPending();
    // Drops the queued jobs, lets the running one finish and ends the worker.
    void Stop();

    // True on the worker thread (a job that posts and waits would deadlock).
    bool OnWorker() const { return std::this_thread::get_id() == worker_.get_id(); }

  private:
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;  // a job is executing
    bool stopping_ = false;
    std::thread worker_;
};

// The process-wide queue for printer work.
JobQueue& PrinterJobs();

}  // namespace orbidex
