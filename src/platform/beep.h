#pragma once
// The platform's simple beep. The desktop application installs its own (QApplication::beep);
// the default rings the terminal bell when stderr is a terminal.
#include <functional>

namespace orbidex {

void Beep();
// Installs `hook` as the beep; an empty hook restores the default.
void SetBeepHook(std::function<void()> hook);

}  // namespace orbidex
