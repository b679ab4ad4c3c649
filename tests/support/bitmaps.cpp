/*
 * Writes a BMP into a string through little-endian helpers. Bit depth and compression reach only
 * the header; rows are laid out at one bit per pixel regardless. A width or height of zero or less
 * gives no pixel bytes.
 */
#include "support/bitmaps.h"

namespace orbidex::test {
namespace {

void PutU16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}
void PutU32(std::string& s, uint32_t v) {
    PutU16(s, v & 0xFFFF);
    PutU16(s, v >> 16);
}

}  // namespace

std::string MakeBmp(const BmpShape& shape) {
    size_t bytesPerRow = shape.width > 0 ? (static_cast<size_t>(shape.width) + 7) / 8 : 0;
    // Width 33 needs 5 bytes per row, padded to 8.
    size_t stride = (bytesPerRow + 3) / 4 * 4;
    size_t rows = shape.height > 0 ? static_cast<size_t>(shape.height) : 0;
    std::string s = "BM";
    PutU32(s, static_cast<uint32_t>(62 + stride * rows));
    PutU32(s, 0);
    // Pixel data offset: 14-byte file header, 40-byte info header, two 4-byte palette entries.
    PutU32(s, 62);
    PutU32(s, 40);
    PutU32(s, static_cast<uint32_t>(shape.width));
    PutU32(s, static_cast<uint32_t>(shape.height));
    PutU16(s, 1);
    PutU16(s, shape.bitsPerPixel);
    PutU32(s, shape.compression);
    for (int i = 0; i < 5; ++i) PutU32(s, 0);
    s.append("\0\0\0\0", 4);
    // Without the explicit length, the string would stop at its first zero byte.
    s.append(shape.whiteSecond ? std::string("\xFF\xFF\xFF\0", 4) : std::string("\0\0\0\0", 4));
    for (size_t r = 0; r < rows; ++r) {
        for (size_t i = 0; i < stride; ++i)
            s += static_cast<char>(i < bytesPerRow ? shape.pixel(r, i) : 0);
    }
    return s;
}

}  // namespace orbidex::test
