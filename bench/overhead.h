#pragma once
// Our own time per exchange: from the moment the reader completes a reply chunk (its read
// interval over) to the moment the next frame is written. Call Sent() from the traffic hook
// for every frame sent; the samples are the gaps where a chunk completed since the last frame.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "link/port.h"

namespace orbidex::bench {

class Overhead {
  public:
    void Sent() {
        const uint64_t now =
            static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count());
        const uint64_t chunk = LastChunkCompletedNs();
        std::lock_guard lock(mutex_);
        if (chunk > lastSent_ && chunk <= now) samples_.push_back((now - chunk) / 1e6);
        lastSent_ = now;
    }
    // The q-quantile in milliseconds (0.5 median, 0.99 p99); 0 without samples.
    double Quantile(double q) {
        std::lock_guard lock(mutex_);
        if (samples_.empty()) return 0;
        std::vector<double> sorted = samples_;
        std::sort(sorted.begin(), sorted.end());
        const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(q * sorted.size()));
        return sorted[at];
    }
    size_t Count() {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        samples_.clear();
        lastSent_ = 0;
    }

  private:
    std::mutex mutex_;
    std::vector<double> samples_;
    uint64_t lastSent_ = 0;
};

}  // namespace orbidex::bench
