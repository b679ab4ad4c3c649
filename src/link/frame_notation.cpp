/*
 * Turns one line of the macro notation into the bytes to send. The parser walks the line once,
 * gathers plain characters into a pending text and resolves each bracketed name to a byte; the
 * pending text is converted before each such byte and at the end, so the order of the line is
 * kept.
 */
#include "link/frame_notation.h"

#include "link/exchange.h"
#include "platform/encoding.h"

namespace orbidex {
namespace {

// At most three digits are accepted, so the sum cannot overflow before the 255 test. Leading zeros
// count: "[006]" and "[6]" both give 6, while "[256]" and "[]" give nothing.
std::optional<uint8_t> NamedByte(std::string_view name) {
    if (name == "FS") return FS;
    if (name == "ESC") return ESC;
    if (name == "GS") return GS;
    if (name == "CR") return 0x0D;
    if (name == "LF") return 0x0A;
    if (name.empty() || name.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 255) return std::nullopt;
    return static_cast<uint8_t>(value);
}

}  // namespace

std::optional<std::vector<uint8_t>> ParseFrameNotation(std::string_view line, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<uint8_t>> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::vector<uint8_t> frame;
    std::string text;  // literal characters waiting for conversion to Windows-1252
    // Converts a whole run at once because a UTF-8 character may span several chars of the line.
    auto flushText = [&] {
        for (char c : ToWire(text)) frame.push_back(static_cast<uint8_t>(c));
        text.clear();
    };
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '[') {
            text += line[i];
            continue;
        }
        const size_t close = line.find(']', i);
        if (close == std::string_view::npos)
            return fail("o \"[\" da posição " + std::to_string(i + 1) + " não foi fechado");
        const std::string_view name = line.substr(i + 1, close - i - 1);
        const auto byte = NamedByte(name);
        if (!byte)
            return fail("[" + std::string(name) +
                        "] não é FS, ESC, GS, CR, LF nem um número de 0 a 255");
        flushText();
        frame.push_back(*byte);
        i = close;
    }
    flushText();
    if (frame.empty()) return fail("o comando está vazio");
    // "[FS]R[200]082" makes six bytes whose XOR is 0xBC, sent as the seventh. A line that already
    // spelled out its check byte would get a second one.
    if (frame[0] == FS) frame.push_back(CheckByte(frame.data(), frame.size()));
    return frame;
}

}  // namespace orbidex
