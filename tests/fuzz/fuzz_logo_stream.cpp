// The ".bin" check takes any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "programming/logo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool accepted = orbidex::IsLogoStream(bytes);
    // The size test comes first, so short input is not indexed; 1C 4D D1 is accepted whatever
    // bytes follow it.
    if (accepted != (size >= 3 && data[0] == 0x1C && data[1] == 'M' && data[2] == 209))
        std::abort();
    return 0;
}
