#include "platform/ui/exit_signals.h"

#include <QTimer>
#include <atomic>

#include "platform/process.h"

namespace orbidex {
namespace {

std::atomic<int> gExitRequests{0};

void OnExitRequest() {
    ++gExitRequests;
}

}  // namespace

void HoldExitSignals() {
    // Console events come on a thread of their own, which only counts them.
    SetInterruptHandler(OnExitRequest);
}

void WatchExitSignals(QObject* owner, std::function<void()> onExit) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [onExit] {
        if (gExitRequests.exchange(0) > 0) onExit();
    });
    timer->start(100);
}

}  // namespace orbidex
