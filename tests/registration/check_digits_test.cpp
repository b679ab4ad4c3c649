/*
 * Checks the strict and lenient rules for CNPJ and CPF numbers, the reduction of a CNPJ text to
 * its digits, and the code proposed from a CNPJ. The two number tests run each table row through
 * both modes, so a row shows directly what lenient mode adds. The code test sorts each result
 * before comparing, which pins its characters but leaves their order free.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "registration/check_digits.h"

using namespace orbidex;

namespace {

// In 11222333000181 the first twelve digits have the weighted sum 102; 102 mod 11 is 3, and 11 - 3
// gives the 8. Lenient mode adds the empty text and the all-0 and all-1 rows, but still refuses a
// wrong digit or length.
TEST(CheckDigits, Cnpj) {
    struct Case {
        const char* digits;
        bool strict;
        bool lenient;
    } cases[] = {
        {"11222333000181", true, true},
        {"11444777000161", true, true},
        {"11222333000182", false, false},
        {"11222333000171", false, false},
        {"00000000000000", false, true},
        {"11111111111111", false, true},
        {"", false, true},
        {"1122233300018", false, false},
        {"112223330001811", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckCnpj(c.digits, false), c.strict) << c.digits;
        EXPECT_EQ(CheckCnpj(c.digits, true), c.lenient) << c.digits;
    }
    EXPECT_EQ(DigitsOf("11.222.333/0001-81"), "11222333000181");
}

// Repeated digits can satisfy the arithmetic: for all twos the first sum is 2 * 54 = 108,
// remainder 9, and 11 - 9 = 2. Strict mode accepts that row yet refuses all ones.
TEST(CheckDigits, Cpf) {
    struct Case {
        const char* digits;
        bool strict;
        bool lenient;
    } cases[] = {
        {"52998224725", true, true},  {"11144477735", true, true},  {"52998224726", false, false},
        {"11111111111", false, true}, {"00000000000", false, true}, {"", false, true},
        {"5299822472", false, false}, {"22222222222", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckCpf(c.digits, false), c.strict) << c.digits;
        EXPECT_EQ(CheckCpf(c.digits, true), c.lenient) << c.digits;
    }
}

TEST(CheckDigits, GtCodeIsAlwaysAPermutationOfTheDefault) {
    std::string sortedDefault(kDefaultGtCode);
    std::sort(sortedDefault.begin(), sortedDefault.end());
    EXPECT_EQ(std::unique(sortedDefault.begin(), sortedDefault.end()),
              sortedDefault.end());  // distinct
    EXPECT_EQ(ProposeGtCode("00.000.000/0000-00"), kDefaultGtCode);
    std::string previous;
    int differing = 0;
    for (int first = 0; first < 10; ++first) {
        // Sums run 0, 7, ... 105, so ten first digits give 160 codes.
        for (int sum = 0; sum <= 9 * 12; sum += 7) {
            // A CNPJ text with the chosen first digit and a spread of digit sums.
            std::string digits(14, '0');
            digits[0] = static_cast<char>('0' + first);
            int rest = sum;
            // Fills greedily from index 2: a sum of 21 becomes 9, 9, 3.
            for (size_t i = 2; i < 14 && rest > 0; ++i) {
                int d = std::min(rest, 9);
                digits[i] = static_cast<char>('0' + d);
                rest -= d;
            }
            std::string text = digits.substr(0, 2) + "." + digits.substr(2, 3) + "." +
                               digits.substr(5, 3) + "/" + digits.substr(8, 4) + "-" +
                               digits.substr(12, 2);
            std::string code = ProposeGtCode(text);
            std::string sorted = code;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, sortedDefault) << text;
            // Counts changes between neighbouring codes, not distinct codes.
            if (code != previous) ++differing;
            previous = code;
        }
    }
    EXPECT_GT(differing, 20);  // the code does depend on the CNPJ
    // Same digit sum and first two digits: same code.
    EXPECT_EQ(ProposeGtCode("12.345.678/0001-95"), ProposeGtCode("12.543.876/1000-59"));
    // Texts of any form give a permutation too.
    for (const char* odd : {"", "99.999.999/9999-99", "abc", "9"}) {
        std::string sorted = ProposeGtCode(odd);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, sortedDefault) << odd;
    }
}

}  // namespace
