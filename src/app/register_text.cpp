/*
 * Reads a printer register as text, cutting the reply at its first NUL before decoding it.
 */
#include "app/register_text.h"

#include <algorithm>

#include "commands/registers.h"
#include "platform/encoding.h"

namespace orbidex {

std::string RegisterText(const char* number, ReplyWait wait, size_t length) {
    std::string bytes = ReadRegisterText(number, length, wait);
    // Without a NUL, find gives npos and min keeps the whole size.
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return FromWire(bytes);
}

}  // namespace orbidex
