#pragma once
// Waits for a condition with a deadline (tests never sleep "to let things settle").
#include <chrono>
#include <functional>
#include <thread>

namespace orbidex::test {

inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace orbidex::test
