/*
 * Gives the shared callers empty functions to link with on Windows.
 */
#include "platform/temp_files.h"

namespace orbidex {

void RemoveTemporaryFilesOnExitSignals() {}
void RememberTemporaryFile(const std::string&) {}
void ForgetTemporaryFile(const std::string&) {}

}  // namespace orbidex
