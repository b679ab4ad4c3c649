#pragma once
// Frames written in the macro-line notation: "[FS]R[200]082", "[GS][006]", "[ESC][190]01".
// Bracketed names stand for FS, ESC, GS, CR and LF; a bracketed decimal number of one to
// three digits (at most 255) for that byte; every other character for itself, in
// Windows-1252. An FS frame gets its check byte appended.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbidex {

// The frame's bytes, or nullopt with `error` set (empty line, a bracket that is not closed,
// a number above 255).
std::optional<std::vector<uint8_t>> ParseFrameNotation(std::string_view line,
                                                       std::string* error = nullptr);

}  // namespace orbidex
