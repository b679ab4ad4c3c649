/*
 * Builds logo frames with a fixed pixel pattern, so equal arguments give equal bytes.
 */
#include "support/logo_samples.h"

#include <cstdint>
#include <cstdio>

namespace orbidex::test {
namespace {

std::string Digits(int value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

}  // namespace

std::string LogoStream(int width, int height, int position, int promo) {
    const int bytesPerRow = (width + 7) / 8;
    // The literal is split after \x1C because the escape would otherwise take the C as another hex
    // digit.
    std::string s = promo ? std::string(
                                "\x1C"
                                "C\xD8") +
                                Digits(promo, 2)
                          : std::string(
                                "\x1C"
                                "M\xD1");
    // Width 10 and height 3 give 2 bytes a row, and 2 * 3 + 5 head values = 11, written 0011.
    s += Digits(bytesPerRow * height + 5, 4);
    const int rounded = bytesPerRow * 8;
    for (int v : {rounded >> 8, rounded & 255, height >> 8, height & 255, position})
        s += Digits(v, 3);
    for (int i = 0; i < bytesPerRow * height; ++i) s += Digits((i * 7) % 256, 3);
    uint8_t x = 0;
    for (char c : s) x ^= static_cast<uint8_t>(c);
    return s + static_cast<char>(x);
}

}  // namespace orbidex::test
