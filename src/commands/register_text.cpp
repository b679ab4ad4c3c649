#include "commands/register_text.h"

#include <algorithm>

#include "commands/registers.h"
#include "platform/encoding.h"

namespace orbidex {

std::string RegisterText(const char* number, ReplyWait wait, size_t length) {
    std::string bytes = ReadRegisterText(number, length, wait);
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return FromWire(bytes);
}

std::string PrintableText(std::string_view wire) {
    std::string bytes(wire);
    for (char& c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = ' ';
    }
    return FromWire(bytes);
}

RegisterValue ReadRegisterValue(const char* number, ReplyWait wait, size_t length) {
    CheckedRegister read = ReadRegisterChecked(number, wait, length);
    RegisterValue value;
    value.ok = read.ok;
    if (!read.ok) {
        value.failure = read.failure;
        return value;
    }
    value.text = PrintableText(std::string_view(read.content).substr(0, length));
    return value;
}

}  // namespace orbidex
