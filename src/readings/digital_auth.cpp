/*
 * Converts between the fields of a document (CNPJ, COO, date and time) and a 40-character
 * hexadecimal code. Both directions go through a string of decimal digits, where the position
 * tables say which place holds which field digit. Encoding scatters the fields, adds filler and
 * two check digits, then turns each nine digits into eight hexadecimal characters. Decoding
 * rebuilds the digits, verifies the check digits and only then gathers the fields, so both sides
 * must use the same tables and weights.
 */
#include "readings/digital_auth.h"

#include <cstdint>
#include <cstdio>

namespace orbidex {
namespace {

// Callers must rule out -1 before using the value: cast to unsigned it would set all the bits of a
// group.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The exact length matters as much as the digits, because the encoder indexes each field by the
// size of its position table.
bool AllDigits(std::string_view text, size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The positions count from 1, hence the subtraction; `digits` must reach the highest position in
// the table.
template <size_t N>
std::string Pick(const std::string& digits, const std::array<int, N>& positions) {
    std::string out;
    for (int p : positions) out += digits[static_cast<size_t>(p - 1)];
    return out;
}

}  // namespace

// The weights repeat every four digits. For "12" with n = 2 the sum is 1*3 + 2*7 = 17, which gives
// '7'. A string shorter than n is summed only to its end.
char AuthCheckDigit(std::string_view digits, size_t n) {
    int sum = 0;
    for (size_t i = 0; i < n && i < digits.size(); ++i)
        sum += (digits[i] - '0') * kAuthWeights[i % kAuthWeights.size()];
    return static_cast<char>('0' + sum % kAuthModulus);
}

std::string EncodeAuthentication(std::string_view cnpjDigits, std::string_view coo,
                                 std::string_view dateTime) {
    if (!AllDigits(cnpjDigits, 14) || !AllDigits(coo, 6) || !AllDigits(dateTime, 12)) return "";
    std::string digits(45, '0');
    // Sum of all the field digits, from which the filler is derived. A sum of 20 makes the filler
    // start 0, 3, 6, 9, 2. It must be complete before the filler is written, so all three fields
    // are placed first.
    int dataSum = 0;
    auto place = [&](std::string_view field, const auto& positions) {
        for (size_t i = 0; i < positions.size(); ++i) {
            digits[static_cast<size_t>(positions[i] - 1)] = field[i];
            dataSum += field[i] - '0';
        }
    };
    place(cnpjDigits, kAuthCnpjPositions);
    place(coo, kAuthCooPositions);
    place(dateTime, kAuthDatePositions);
    // Filler varies with the data so that equal fields do not show as equal hex runs.
    for (size_t i = 0; i < kAuthFillerPositions.size(); ++i)
        digits[static_cast<size_t>(kAuthFillerPositions[i] - 1)] =
            static_cast<char>('0' + (dataSum * 7 + static_cast<int>(i) * 3) % 10);
    // The order matters: the second check digit also covers the first. Both cover the filler, so a
    // changed filler digit is caught too.
    digits[43] = AuthCheckDigit(digits, 43);
    digits[44] = AuthCheckDigit(digits, 44);
    std::string code;
    for (size_t g = 0; g < 5; ++g) {
        // Nine digits reach at most 999999999 (3B9AC9FF), so a group fits 32 bits and eight
        // hexadecimal characters.
        uint32_t value = 0;
        for (size_t k = 0; k < 9; ++k)
            value = value * 10 + static_cast<uint32_t>(digits[g * 9 + k] - '0');
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", value);
        code += hex;
    }
    return code;
}

std::string FormatAuthenticationForPrint(std::string_view code) {
    std::string out;
    size_t pos = 0;
    for (int width : kAuthFieldWidths) {
        // Stops before substr would start past the end of a short code. A partly filled field is
        // printed as it is, and characters after the fortieth are left out.
        if (pos >= code.size()) break;
        if (!out.empty()) out += ' ';
        out += code.substr(pos, static_cast<size_t>(width));
        pos += static_cast<size_t>(width);
    }
    return out;
}

std::string AuthDigitString(std::string_view code) {
    if (code.size() < 40) return "";
    for (size_t i = 0; i < 40; ++i)
        if (HexValue(code[i]) < 0) return "";
    std::string digits;
    for (size_t g = 0; g < 5; ++g) {
        // Any eight hexadecimal characters are accepted here, so a group may exceed nine decimal
        // digits: FFFFFFFF gives 4294967295. Smaller values are padded with zeros to keep the
        // places aligned.
        uint32_t value = 0;
        for (size_t k = 0; k < 8; ++k)
            value = value << 4 | static_cast<uint32_t>(HexValue(code[g * 8 + k]));
        char text[16];
        int length = std::snprintf(text, sizeof text, "%09u", value);
        // Each group starts nine places after the previous one; a ten-digit group loses its
        // last digit under the next group.
        digits.resize(g * 9);
        digits.append(text, static_cast<size_t>(length));
    }
    return digits;
}

AuthError DecodeAuthentication(std::string_view code, AuthDecoded& decoded) {
    if (code.size() < 40) return AuthError::TooShort;
    // Tested here as well as in AuthDigitString, which answers both faults with an empty string.
    // Here they get separate errors, and the digit string below is certain to have places 43 and
    // 44.
    for (size_t i = 0; i < 40; ++i)
        if (HexValue(code[i]) < 0) return AuthError::BadCharacter;
    std::string digits = AuthDigitString(code);
    // `decoded` is written only after both digits match, so on any error the caller's structure
    // keeps its old contents.
    if (AuthCheckDigit(digits, 43) != digits[43] || AuthCheckDigit(digits, 44) != digits[44])
        return AuthError::CheckFailed;
    std::string cnpj = Pick(digits, kAuthCnpjPositions);
    std::string date = Pick(digits, kAuthDatePositions);
    decoded.cnpj = cnpj.substr(0, 2) + "." + cnpj.substr(2, 3) + "." + cnpj.substr(5, 3) + "/" +
                   cnpj.substr(8, 4) + "-" + cnpj.substr(12, 2);
    decoded.coo = Pick(digits, kAuthCooPositions);
    // The code carries a two-digit year, and the century is fixed as 20: "151226102030" becomes
    // "15/12/2026  10:20:30".
    decoded.dateTime = date.substr(0, 2) + "/" + date.substr(2, 2) + "/20" + date.substr(4, 2) +
                       "  " + date.substr(6, 2) + ":" + date.substr(8, 2) + ":" +
                       date.substr(10, 2);
    return AuthError::None;
}

const char* AuthErrorText(AuthError error) {
    switch (error) {
        case AuthError::TooShort:
            return "Entrada de dados inválida!";
        case AuthError::BadCharacter:
            return "Algum caracter inválido na string de entrada!";
        case AuthError::CheckFailed:
            return "Dados de entrada incorretos!";
        case AuthError::None:
            break;
    }
    return "";
}

}  // namespace orbidex
