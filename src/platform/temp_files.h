#pragma once
// Temporary files a signal must not leave behind. The atomic writer keeps its temporary file
// on this list while it writes; a program that handles no exit signal itself asks for them to
// be removed when one ends it.
#include <string>

namespace orbidex {

// Ctrl+C, SIGTERM or SIGHUP ending the process first removes the temporary files being
// written, then ends it by the same signal (a signal its starter ignored stays ignored). A
// handler installed later (SetInterruptHandler) takes over until it is restored. On Windows
// the console events end the process through the program's own handler, or at once.
void RemoveTemporaryFilesOnExitSignals();

// The list (POSIX; nothing on Windows).
void RememberTemporaryFile(const std::string& path);
void ForgetTemporaryFile(const std::string& path);

}  // namespace orbidex
