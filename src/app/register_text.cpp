#include "app/register_text.h"

#include "commands/registers.h"
#include "platform/encoding.h"

namespace orbidex {

std::string RegisterText(const char* number, ReplyWait wait, size_t length) {
    auto lock = LockLink();
    const uint8_t* content = ReadRegister(number, wait);
    std::string bytes;
    for (size_t i = 0; i < length && content[i] != 0; ++i)
        bytes += static_cast<char>(content[i]);
    return FromWire(bytes);
}

}  // namespace orbidex
