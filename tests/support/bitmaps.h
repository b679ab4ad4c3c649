#pragma once
// Monochrome Windows bitmaps built in memory, for the logo tests.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orbidex::test {

struct BmpShape {
    int32_t width = 8;
    int32_t height = 1;
    uint16_t bitsPerPixel = 1;
    uint32_t compression = 0;
    bool whiteSecond = true;  // palette black, white (the usual order)
    // Stored byte of row r (0 = bottom row as stored), byte i.
    std::function<uint8_t(size_t r, size_t i)> pixel = [](size_t, size_t) { return 0xFF; };
};

// The file's bytes: headers, palette and rows padded to four bytes.
std::string MakeBmp(const BmpShape& shape);

}  // namespace orbidex::test
