#pragma once
// File reads of the data editor that must not take a wrong file whole into memory.
#include <cstddef>
#include <string>

namespace orbidex {

// Reads at most `maxBytes` from the start of a regular file. A directory or an unreadable file
// fails with "path: reason" in `error`.
bool ReadFilePrefix(const std::string& path, size_t maxBytes, std::string& data,
                    std::string* error = nullptr);

}  // namespace orbidex
