/*
 * Checks conversion between UTF-8 text and the wire's Windows-1252, one byte per character, in
 * both directions.
 */
#include <gtest/gtest.h>

#include "platform/encoding.h"

using namespace orbidex;

TEST(Encoding, EveryByteRoundTrips) {
    // The loop includes bytes Windows-1252 leaves undefined, such as 0x81; they must survive too.
    for (int b = 0; b < 256; ++b) {
        std::string wire(1, static_cast<char>(b));
        EXPECT_EQ(ToWire(FromWire(wire)), wire) << "byte " << b;
    }
}

TEST(Encoding, AccentsAreOneByteOnTheWire) {
    EXPECT_EQ(ToWire("Razão"), "Raz\xE3o");
    EXPECT_EQ(ToWire("Razão").size(), 5u);
    EXPECT_EQ(FromWire("\x80 \xC7"), "€ Ç");
    EXPECT_EQ(ToWire("日"), "?");      // not in Windows-1252
    EXPECT_EQ(ToWire("a\xC3"), "a?");  // truncated UTF-8 sequence
}
