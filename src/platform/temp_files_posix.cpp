#include "platform/temp_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace orbidex {
namespace {

// Slots are taken with a compare-and-swap and read by the signal handler, which only unlinks.
struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 being filled or emptied, 2 holds a name
    char path[4096];
};
Slot gSlots[16];

constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveAndEnd(int signal) {
    for (Slot& slot : gSlots)
        if (slot.state.load() == 2) ::unlink(slot.path);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    ::raise(signal);
}

}  // namespace

void RemoveTemporaryFilesOnExitSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal : kExitSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

void RememberTemporaryFile(const std::string& path) {
    // More writers at once than slots, or a longer name: that file is left to its writer.
    if (path.size() >= sizeof gSlots[0].path) return;
    for (Slot& slot : gSlots) {
        int expected = 0;
        if (!slot.state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(2);
        return;
    }
}

void ForgetTemporaryFile(const std::string& path) {
    for (Slot& slot : gSlots) {
        int expected = 2;
        if (!slot.state.compare_exchange_strong(expected, 1)) continue;
        if (path == slot.path) {
            slot.state.store(0);
            return;
        }
        slot.state.store(2);
    }
}

}  // namespace orbidex
