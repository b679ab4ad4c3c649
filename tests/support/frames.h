#pragma once
// Frames as the printer receives them, for tests that talk to the engine or a pty directly.
#include <cstdint>
#include <string>
#include <string_view>

namespace orbidex::test {

// FS, letter, code, fields and the check byte (XOR of everything before it).
inline std::string FsFrame(char letter, uint8_t code, std::string_view fields) {
    std::string f{'\x1C', letter, static_cast<char>(code)};
    f += fields;
    uint8_t x = 0;
    for (char c : f) x ^= static_cast<uint8_t>(c);
    return f + static_cast<char>(x);
}

}  // namespace orbidex::test
