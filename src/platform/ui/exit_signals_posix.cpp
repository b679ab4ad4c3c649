/*
 * Turns exit signals into events of the Qt loop: they are blocked, then read from a signalfd that
 * a socket notifier watches. HoldExitSignals must come first, since a signal that is not blocked
 * is delivered the usual way instead of waiting for the descriptor.
 */
#include "platform/ui/exit_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace orbidex {
namespace {

sigset_t ExitSignals() {
    sigset_t exitSet;
    sigemptyset(&exitSet);
    sigaddset(&exitSet, SIGINT);
    sigaddset(&exitSet, SIGTERM);
    sigaddset(&exitSet, SIGHUP);  // the terminal it was started from closed
    return exitSet;
}

}  // namespace

void HoldExitSignals() {
    // Threads started later inherit the mask.
    const sigset_t exitSet = ExitSignals();
    ::pthread_sigmask(SIG_BLOCK, &exitSet, nullptr);
}

void WatchExitSignals(QObject* owner, std::function<void()> onExit) {
    const sigset_t exitSet = ExitSignals();
    const int fd = ::signalfd(-1, &exitSet, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0) return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [fd, onExit] {
        signalfd_siginfo info;
        // The descriptor is non-blocking, so this empties it and stops; signals that arrived
        // together give one onExit call.
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        onExit();
    });
}

}  // namespace orbidex
