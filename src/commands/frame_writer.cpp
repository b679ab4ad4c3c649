/*
 * Builds a command frame field by field in a byte vector. The constructor writes the head, the
 * appenders add fields and return the writer for chaining, and Finish adds the check byte. Failure
 * is sticky: once ok_ is false nothing more is appended and Finish yields nothing, so a builder
 * can chain its fields and leave the test to the end.
 */
#include "commands/frame_writer.h"

#include <algorithm>

namespace orbidex {

FrameWriter::FrameWriter(Cmd command) {
    const CommandInfo& c = Command(command);
    if (c.control == FS) {
        bytes_ = {c.control, static_cast<uint8_t>(c.letter), c.code};
        return;
    }
    checkByte_ = false;
    bytes_ = {c.control};
    // CAN is a whole command in one byte, so no code follows it.
    if (c.control != CAN) bytes_.push_back(c.code);
}

bool FrameWriter::Room(size_t n) {
    // Keep one byte for the check byte.
    if (!ok_ || bytes_.size() + n + 1 > kCommandBufferSize) ok_ = false;
    return ok_;
}

FrameWriter& FrameWriter::Byte(uint8_t value) {
    if (Room(1)) bytes_.push_back(value);
    return *this;
}

FrameWriter& FrameWriter::Bytes(std::string_view bytes) {
    if (Room(bytes.size())) bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

FrameWriter& FrameWriter::Number(int64_t value, int width) {
    // Eighteen digits is the widest field whose full range fits int64_t.
    if (value < 0 || width <= 0 || width > 18) {
        ok_ = false;
        return *this;
    }
    std::string digits(static_cast<size_t>(width), '0');
    for (int i = width - 1; i >= 0; --i) {
        digits[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    // A remainder means the field was too narrow: 1234 at width 3 leaves 1 and is refused, not
    // sent as "234".
    if (value != 0) {
        ok_ = false;
        return *this;
    }
    return Bytes(digits);
}

FrameWriter& FrameWriter::DigitText(std::string_view digits, int width) {
    if (digits.size() > static_cast<size_t>(width) ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        ok_ = false;
        return *this;
    }
    // "1" at width 2 becomes "01"; an empty text becomes all zeros.
    std::string field(static_cast<size_t>(width) - digits.size(), '0');
    field.append(digits);
    return Bytes(field);
}

FrameWriter& FrameWriter::Padded(std::string_view text, int width) {
    if (text.size() > static_cast<size_t>(width)) {
        ok_ = false;
        return *this;
    }
    std::string field(text);
    field.resize(static_cast<size_t>(width), ' ');
    return Bytes(field);
}

FrameWriter& FrameWriter::Terminated(std::string_view text) {
    if (text.find('\xFF') != std::string_view::npos) return Fail();
    Bytes(text);
    return Byte(0xFF);
}

std::optional<Frame> FrameWriter::Finish(bool withCheckByte) {
    if (!ok_) return std::nullopt;
    Frame frame = bytes_;
    if (withCheckByte && checkByte_) {
        uint8_t check = 0;
        // The check byte is the XOR of the whole frame, head included, so it must come last.
        for (uint8_t b : frame) check ^= b;
        frame.push_back(check);
    }
    if (frame.size() > kCommandBufferSize) return std::nullopt;
    return frame;
}

}  // namespace orbidex
