/*
 * Checks AmountKey as a pure function from the digits shown and a key to the next digits, where
 * nullopt means that the key is discarded and the field keeps its length.
 */
#include "fiscal/amount_entry.h"

#include <gtest/gtest.h>

using namespace orbidex;

TEST(AmountEntry, DigitsEnterFromTheRightEscZeroesOthersAreDiscarded) {
    EXPECT_EQ(AmountKey("00000000", '1'), "00000001");
    EXPECT_EQ(AmountKey("00000012", '3'), "00000123");
    EXPECT_EQ(AmountKey("98765432", '1'), "87654321");  // the leftmost digit drops out
    EXPECT_EQ(AmountKey("00012345", 27), "00000000");
    EXPECT_EQ(AmountKey("1234", 27), "0000");
    // Separators are refused as well as letters, since the digits alone make up the amount; 9 and
    // 13 are Tab and Enter.
    for (int key : std::initializer_list<int>{'a', ',', '.', '-', ' ', 9, 13})
        EXPECT_EQ(AmountKey("00000012", key), std::nullopt) << key;
}

TEST(AmountEntry, BackspaceTakesTheLastDigitOutDeleteAndSelectAllZero) {
    struct Case {
        const char* digits;
        int key;
        std::optional<std::string> next;
    } cases[] = {
        {"00000125", kAmountBackspace, "00000012"},
        {"98765432", kAmountBackspace, "09876543"},  // a zero comes in from the left
        {"00000000", kAmountBackspace, "00000000"},
        {"", kAmountBackspace, std::nullopt},
        {"00012345", kAmountDelete, "00000000"},
        {"00012345", kAmountSelectAll, "00000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(AmountKey(c.digits, c.key), c.next) << c.digits << " " << c.key;
    // Typing, then taking back, gives the field it started from.
    std::string digits = "00000000";
    for (char d : std::string("125")) digits = *AmountKey(digits, d);
    // The three digits leave one by one: 00000125, 00000012, 00000001, 00000000.
    for (int i = 0; i < 3; ++i) digits = *AmountKey(digits, kAmountBackspace);
    EXPECT_EQ(digits, "00000000");
}
