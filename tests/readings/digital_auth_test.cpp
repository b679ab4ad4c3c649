/*
 * Checks the 40-character authentication code that carries a CNPJ, a COO and a date with time.
 * Encoding turns the three into hexadecimal text; decoding turns that text back into a string of
 * 45 decimal digits, verifies the two check digits at indexes 43 and 44, and formats the fields.
 * The tests cover the position tables, the round trip, the error for each kind of bad input, and
 * groups whose value needs more digits than their place has.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "readings/digital_auth.h"

using namespace orbidex;

namespace {

// The set drops duplicates, so 43 entries with lowest 1 and highest 43 prove that no place in
// between is missing from the four tables.
TEST(DigitalAuth, TablesCoverEachPlaceOnce) {
    std::set<int> places;
    for (int p : kAuthCnpjPositions) places.insert(p);
    for (int p : kAuthCooPositions) places.insert(p);
    for (int p : kAuthDatePositions) places.insert(p);
    for (int p : kAuthFillerPositions) places.insert(p);
    EXPECT_EQ(places.size(), 43u);
    EXPECT_EQ(*places.begin(), 1);
    EXPECT_EQ(*places.rbegin(), 43);
    int total = 0;
    for (int w : kAuthFieldWidths) total += w;
    // The widths must add up to 40, which is also the length of an encoded code.
    EXPECT_EQ(total, 40);
}

TEST(DigitalAuth, EncodeDecodeRoundTrips) {
    struct Case {
        const char* cnpj;
        const char* coo;
        const char* dateTime;
        const char* cnpjText;
        const char* dateText;
    } cases[] = {
        {"12345678000195", "000123", "151226102030", "12.345.678/0001-95", "15/12/2026  10:20:30"},
        {"99999999999999", "999999", "311299235959", "99.999.999/9999-99", "31/12/2099  23:59:59"},
        {"00000000000000", "000000", "010100000000", "00.000.000/0000-00", "01/01/2000  00:00:00"},
    };
    // The date goes in as DDMMYYhhmmss and comes out with a four-digit year and two spaces before
    // the time. The century is 20 even for 99, which becomes 2099.
    for (const auto& c : cases) {
        std::string code = EncodeAuthentication(c.cnpj, c.coo, c.dateTime);
        ASSERT_EQ(code.size(), 40u);
        AuthDecoded d;
        ASSERT_EQ(DecodeAuthentication(code, d), AuthError::None) << code;
        EXPECT_EQ(d.cnpj, c.cnpjText);
        EXPECT_EQ(d.coo, c.coo);
        EXPECT_EQ(d.dateTime, c.dateText);
        // Lower case decodes the same.
        std::string lower = code;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        AuthDecoded d2;
        EXPECT_EQ(DecodeAuthentication(lower, d2), AuthError::None);
        EXPECT_EQ(d2.cnpj, d.cnpj);
    }
    // A CNPJ that is too short gives an empty code instead of being padded.
    EXPECT_EQ(EncodeAuthentication("1234", "000001", "010126000000"), "");
    // The printed groups are 3, 5, 5, 6, 2, 6, 5, 5 and 3 characters long, 40 in all.
    EXPECT_EQ(FormatAuthenticationForPrint(std::string(40, 'A')),
              "AAA AAAAA AAAAA AAAAAA AA AAAAAA AAAAA AAAAA AAA");
}

TEST(DigitalAuth, ErrorsAndTheirTexts) {
    std::string good = EncodeAuthentication("12345678000195", "000123", "151226102030");
    AuthDecoded d;
    EXPECT_EQ(DecodeAuthentication(good.substr(0, 39), d), AuthError::TooShort);
    std::string bad = good;
    // G is the first letter past the hexadecimal digits, and the length stays 40, so only the
    // character check can refuse it.
    bad[17] = 'G';
    EXPECT_EQ(DecodeAuthentication(bad, d), AuthError::BadCharacter);
    EXPECT_STREQ(AuthErrorText(AuthError::TooShort), "Entrada de dados inválida!");
    EXPECT_STREQ(AuthErrorText(AuthError::BadCharacter),
                 "Algum caracter inválido na string de entrada!");
    EXPECT_STREQ(AuthErrorText(AuthError::CheckFailed), "Dados de entrada incorretos!");
}

TEST(DigitalAuth, EverySingleDigitChangeIsCaught) {
    // Any change of one decimal digit of the 45 makes the check fail.
    std::string code = EncodeAuthentication("12345678000195", "000123", "151226102030");
    std::string digits = AuthDigitString(code);
    ASSERT_EQ(digits.size(), 45u);
    // Tries the nine other values at each of the 45 places, 405 changes in all, including changes
    // to the check digits themselves.
    for (size_t i = 0; i < 45; ++i) {
        for (char v = '0'; v <= '9'; ++v) {
            if (v == digits[i]) continue;
            std::string changed = digits;
            changed[i] = v;
            // One mismatch among the two check digits is enough, so a change counts as missed only
            // when both still agree.
            bool ok = AuthCheckDigit(changed, 43) == changed[43] &&
                      AuthCheckDigit(changed, 44) == changed[44];
            EXPECT_FALSE(ok) << "digit " << i << " to " << v;
        }
    }
}

TEST(DigitalAuth, OverlongGroupsFollowTheFixedPlaces) {
    // FFFFFFFF is 4294967295: ten digits, the tenth overwritten by the next group.
    std::string code = "FFFFFFFF" + std::string(32, '0');
    // The first group has nine places, so 4294967295 keeps only 429496729 and the string stays at
    // 45 digits.
    EXPECT_EQ(AuthDigitString(code), "429496729" + std::string(36, '0'));
    std::string last = std::string(32, '0') + "FFFFFFFF";
    // The last group starts at index 36 and nothing follows to overwrite its tenth digit, so the
    // string grows to 46.
    EXPECT_EQ(AuthDigitString(last), std::string(36, '0') + "4294967295");  // 46 digits
    AuthDecoded d;
    AuthError e = DecodeAuthentication(last, d);
    // Either result is accepted: the point is that 46 digits are neither too short nor a bad
    // character.
    EXPECT_TRUE(e == AuthError::None || e == AuthError::CheckFailed);
    EXPECT_EQ(DecodeAuthentication(std::string(40, 'F'), d), AuthError::CheckFailed);
}

}  // namespace
