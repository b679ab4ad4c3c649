#pragma once
// A stop request a worker can sleep on: the screen that hides (or the application that
// closes) wakes the worker at once instead of waiting out its pause.
#include <condition_variable>
#include <mutex>

#include "platform/clock.h"

namespace orbidex {

class StopSignal {
  public:
    void Request() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
    }
    void Reset() {
        std::lock_guard lock(mutex_);
        stop_ = false;
    }
    bool Requested() const {
        std::lock_guard lock(mutex_);
        return stop_;
    }
    // Sleeps `ms`; false when a stop was requested before or during the sleep.
    bool Sleep(int ms) {
        std::unique_lock lock(mutex_);
        return !WaitUntilMs(wake_, lock, TickMs() + static_cast<uint64_t>(ms < 0 ? 0 : ms),
                            [this] { return stop_; });
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
};

}  // namespace orbidex
