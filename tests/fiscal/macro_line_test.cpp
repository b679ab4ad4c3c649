/*
 * Checks that a raw frame becomes one readable line, with control and high bytes written as
 * bracketed names or three-digit codes and CR LF at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/exchange.h"

using namespace orbidex;

namespace {

std::string Line(std::vector<uint8_t> frame) {
    return EncodeMacroLine(frame.data(), frame.size());
}

TEST(MacroLine, FramesBecomeReadableLines) {
    // A frame starting with FS loses its last byte, so 0xB9 is missing from the first line; the
    // other frames keep theirs, as [255] shows.
    struct Case {
        std::vector<uint8_t> frame;
        std::string line;
    } cases[] = {
        {{0x1C, 'C', 215, '1', 0xB9}, "[FS]C[215]1\r\n"},
        {{0x1C, 'F', 201, 'A', 0x1C, 0x0A, 0x0D, 0xFF, 'z', 0x00},
         "[FS]F[201]A[FS][LF][CR][255]z\r\n"},
        {{0x1B, 190, '0', '1'}, "[ESC][190]01\r\n"},
        {{0x1B, 7}, "[ESC][007]\r\n"},
        {{'a', 0x0D, 0x0A, 0xFF}, "a[CR][LF][255]\r\n"},
        {{0x1C, 'R', 200, 0x55}, "[FS]R[200]\r\n"},  // no fields: only the check byte left out
    };
    for (const auto& c : cases) EXPECT_EQ(Line(c.frame), c.line);
}

}  // namespace
