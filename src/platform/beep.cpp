/*
 * Runs the installed hook, or writes the bell character to stderr when there is none and stderr is
 * a terminal.
 */
#include "platform/beep.h"

#include <unistd.h>

#include <mutex>

namespace orbidex {
namespace {

std::mutex gBeepMutex;
std::function<void()> gBeepHook;

}  // namespace

void Beep() {
    // The hook runs from a copy, outside the lock, so it may itself call SetBeepHook without
    // deadlock.
    std::function<void()> hook;
    {
        std::lock_guard lock(gBeepMutex);
        hook = gBeepHook;
    }
    if (hook) {
        hook();
        return;
    }
    if (::isatty(STDERR_FILENO)) {
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, "\a", 1);
    }
}

void SetBeepHook(std::function<void()> hook) {
    std::lock_guard lock(gBeepMutex);
    gBeepHook = std::move(hook);
}

}  // namespace orbidex
