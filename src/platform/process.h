#pragma once
// The running process and its user: where the executable is, where the user's files go,
// priorities, and Ctrl+C.
#include <string>
#include <vector>

namespace orbidex {

// The running executable's own path; empty when unknown.
std::string RunningExecutablePath();
// The folder of the running executable, with a trailing separator; "./" when unknown.
std::string RunningExecutableFolder();

// True when files can be created in `folder`.
bool IsFolderWritable(const std::string& folder);

// `folder` is where the system installs programs for every user (Program Files on Windows,
// whose folders may look writable under Wine or to a program the system redirects); never on
// Linux, where an installed copy is known by its desktop entry.
bool IsProgramsFolder(const std::string& folder);

// The user's own folder for Orbidex's files, with a trailing separator (not created):
// $XDG_DATA_HOME/orbidex/ (default ~/.local/share/orbidex/) on Linux,
// %LOCALAPPDATA%\Orbidex\ on Windows.
std::string UserDataFolder();

// The path separators of the system ('/' or, on Windows, '/' and '\').
bool IsPathSeparator(char c);

// "-HP": the whole process above normal priority.
void RaiseProcessPriority();
// The calling thread below normal priority (background work).
void LowerThreadPriority();

// Calls `handler` when the process is asked to end: Ctrl+C, SIGTERM, SIGHUP (the terminal
// gone), the console window closing, logoff or shutdown; each is taken as Ctrl+C is. It runs
// on a signal or console thread: it may only set flags. Until RestoreInterruptHandler.
void SetInterruptHandler(void (*handler)());
void RestoreInterruptHandler();

// Sends what is written to standard output to standard error instead (a JSON document is to be
// the only thing on standard output); the returned token gives it back to RestoreStdout. -1
// when it could not be done.
int DivertStdoutToStderr();
void RestoreStdout(int token);

// Console programs: text output as UTF-8 and system messages in the user's language.
void PrepareConsole();
// The command line as UTF-8 (Windows hands it over in the ANSI code page to main()).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace orbidex
