// The macro recorder's line format: one frame per line, control bytes spelled out so the
// file stays readable and line-oriented.
#include <cstdio>

#include "link/exchange.h"

namespace orbidex {
namespace {

void AppendCode(std::string& line, uint8_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "[%03d]", code);
    line += text;
}

void AppendEscaped(std::string& line, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        switch (bytes[i]) {
            case 0xFF:
                line += "[255]";
                break;
            case 0x0D:
                line += "[CR]";
                break;
            case 0x0A:
                line += "[LF]";
                break;
            case FS:
                line += "[FS]";
                break;
            default:
                line += static_cast<char>(bytes[i]);
        }
    }
}

}  // namespace

std::string EncodeMacroLine(const uint8_t* frame, size_t length) {
    std::string line;
    line.reserve(length + 16);
    if (length >= 1 && frame[0] == FS) {
        line += "[FS]";
        if (length >= 2) line += static_cast<char>(frame[1]);
        if (length >= 3) AppendCode(line, frame[2]);
        // The check byte is left out: the player computes it again.
        if (length > 4) AppendEscaped(line, frame + 3, length - 4);
    } else if (length >= 1 && frame[0] == ESC) {
        line += "[ESC]";
        if (length >= 2) AppendCode(line, frame[1]);
        if (length > 2) AppendEscaped(line, frame + 2, length - 2);
    } else {
        AppendEscaped(line, frame, length);
    }
    line += "\r\n";
    return line;
}

}  // namespace orbidex
