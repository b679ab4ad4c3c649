#pragma once
// Digital authentication codes: 40 hexadecimal characters printed on a document that carry the
// owner's CNPJ, the document's COO and its date and time. The code is five 32-bit groups; written
// in decimal, nine digits each, they make 45 digits, of which 43 carry the data (and filler)
// and the last two are check digits. The tables below are the scheme's constants: the decoder
// here and the virtual printer's generator share them.
#include <array>
#include <string>
#include <string_view>

namespace orbidex {

// 1-based places of the data digits within the 45 (each field's digits in reading order).
constexpr std::array<int, 14> kAuthCnpjPositions = {2,  3,  4,  6,  7,  8,  9,
                                                    11, 12, 13, 14, 15, 17, 18};
constexpr std::array<int, 6> kAuthCooPositions = {20, 21, 22, 23, 25, 26};
// Day, month, two-digit year, hour, minute, second.
constexpr std::array<int, 12> kAuthDatePositions = {27, 29, 30, 32, 33, 34, 35, 37, 38, 39, 41, 42};
// The remaining places up to 43 carry filler digits that the decoding ignores.
constexpr std::array<int, 11> kAuthFillerPositions = {1, 5, 10, 16, 19, 24, 28, 31, 36, 40, 43};

// AuthCheckDigit: the digits weighted by this cyclic sequence, summed, modulo kAuthModulus.
// Weights prime to 10 catch every single wrong digit.
constexpr std::array<int, 4> kAuthWeights = {3, 7, 9, 1};
constexpr int kAuthModulus = 10;

// The widths of the nine printed fields of a code (3+5+5+6+2+6+5+5+3 = 40).
constexpr std::array<int, 9> kAuthFieldWidths = {3, 5, 5, 6, 2, 6, 5, 5, 3};

// The check digit (a character '0'..'9') over the first n digits of `digits`.
char AuthCheckDigit(std::string_view digits, size_t n);

// The 40 upper-case hexadecimal characters for a CNPJ (14 digits), a COO (6 digits) and the
// date and time as "ddmmyyhhmmss". Empty when a field is not all digits of its length.
std::string EncodeAuthentication(std::string_view cnpjDigits, std::string_view coo,
                                 std::string_view dateTime);

// The code split into its nine printed fields, separated by blanks.
std::string FormatAuthenticationForPrint(std::string_view code);

enum class AuthError { None, TooShort, BadCharacter, CheckFailed };

struct AuthDecoded {
    std::string cnpj;      // "12.345.678/0001-95"
    std::string coo;       // "000123"
    std::string dateTime;  // "15/12/2026  10:20:30"
};

// Decodes the joined fields (only the first 40 characters count).
AuthError DecodeAuthentication(std::string_view code, AuthDecoded& decoded);

// "Entrada de dados inválida!", "Algum caracter inválido na string de entrada!",
// "Dados de entrada incorretos!"; empty for None.
const char* AuthErrorText(AuthError error);

// The 45 (or, with an overlong group, 46) digit string of a code's 40 hexadecimal characters;
// empty when the code is shorter or holds a non-hexadecimal character.
std::string AuthDigitString(std::string_view code);

}  // namespace orbidex
