#pragma once
// The desktop application's answer to being asked to end from outside (SIGTERM, SIGHUP, Ctrl+C
// in its terminal, the console closing): the window closes as its own close button would.
#include <functional>

class QObject;

namespace orbidex {

// Before any thread starts: the exit signals are held back from every thread, to be taken on
// the user-interface thread only.
void HoldExitSignals();

// Calls `onExit` on the user-interface thread, for as long as `owner` lives, each time the
// process is asked to end.
void WatchExitSignals(QObject* owner, std::function<void()> onExit);

}  // namespace orbidex
