/*
 * Turns register bytes into display text and runs a series of register reads that stops asking
 * once the printer falls silent. Both text functions clean the wire bytes first and convert them
 * last.
 */
#include "commands/register_text.h"

#include <algorithm>
#include <utility>

#include "commands/registers.h"
#include "platform/encoding.h"

namespace orbidex {

std::string RegisterText(const char* number, ReplyWait wait, size_t length) {
    std::string bytes = ReadRegisterText(number, length, wait);
    // Without a zero byte find gives npos, the largest size, so min keeps the whole string.
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return FromWire(bytes);
}

std::string PrintableText(std::string_view wire) {
    std::string bytes(wire);
    for (char& c : bytes) {
        // Where char is signed, an accented byte such as 0xE7 would be negative and be blanked as
        // a control byte.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = ' ';
    }
    return FromWire(bytes);
}

std::string RegisterOutcome::Text() const {
    return ok() ? PrintableText(content) : std::string();
}

RegisterOutcome RegisterSequence::Read(std::string_view reg, size_t contentLength, ReplyWait wait) {
    RegisterOutcome out;
    // Status stays NotAsked here, which sets these registers apart from the one that met the
    // silence.
    if (silent_) {
        out.failure = kNoReplyText;
    } else {
        CheckedRegister read = ReadRegisterChecked(reg, wait, contentLength);
        if (read.ok) {
            out.status = RegisterOutcome::Status::Value;
            out.content = std::move(read.content);
            if (contentLength > 0 && out.content.size() > contentLength)
                out.content.resize(contentLength);
            return out;
        }
        // An error reply leaves this false, so the next register is still asked.
        silent_ = read.failure == kNoReplyText;
        out.status =
            silent_ ? RegisterOutcome::Status::Silent : RegisterOutcome::Status::PrinterError;
        out.failure = std::move(read.failure);
    }
    if (notes_) notes_->push_back("registrador " + std::string(reg) + ": " + out.failure);
    return out;
}

}  // namespace orbidex
