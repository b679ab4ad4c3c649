/*
 * Keeps one atomic flag that one thread can set while others poll it.
 */
#include "platform/shutdown.h"

#include <atomic>

namespace orbidex {
namespace {
std::atomic<bool> gShuttingDown{false};
}

void RequestShutdown() {
    gShuttingDown.store(true);
}
bool ShuttingDown() {
    return gShuttingDown.load();
}
void ResetShutdown() {
    gShuttingDown.store(false);
}

}  // namespace orbidex
