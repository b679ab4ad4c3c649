#include "fiscal/amount_entry.h"

#include <gtest/gtest.h>

using namespace orbidex;

TEST(AmountEntry, DigitsEnterFromTheRightEscZeroesOthersAreDiscarded) {
    EXPECT_EQ(AmountKey("00000000", '1'), "00000001");
    EXPECT_EQ(AmountKey("00000012", '3'), "00000123");
    EXPECT_EQ(AmountKey("98765432", '1'), "87654321");  // the leftmost digit drops out
    EXPECT_EQ(AmountKey("00012345", 27), "00000000");
    EXPECT_EQ(AmountKey("1234", 27), "0000");
    for (int key : std::initializer_list<int>{'a', ',', '.', '-', ' ', 8, 127}) EXPECT_EQ(AmountKey("00000012", key), std::nullopt) << key;
}
