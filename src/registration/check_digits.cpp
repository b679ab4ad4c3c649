/*
 * Validates CNPJ and CPF numbers by recomputing their two check digits, and derives a letter code
 * from a CNPJ. Both checks take bare digits, which DigitsOf extracts from masked text, and settle
 * the lenient exceptions before the strict rules.
 */
#include "registration/check_digits.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

namespace orbidex {
namespace {

bool AllSame(std::string_view digits, size_t count, char c) {
    return digits.size() == count && digits.find_first_not_of(c) == std::string_view::npos;
}

bool IsDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Modulo-11 check digit: weights start at `firstWeight` on the rightmost digit and grow by one,
// wrapping from `maxWeight` back to 2.
int Mod11Digit(std::string_view digits, int firstWeight, int maxWeight) {
    int sum = 0;
    int weight = firstWeight;
    for (size_t i = digits.size(); i-- > 0;) {
        sum += (digits[i] - '0') * weight;
        weight = weight == maxWeight ? 2 : weight + 1;
    }
    int rest = sum % 11;
    // Rests 0 and 1 would give 11 and 10, which are not single digits, so they become 0. For
    // 123456780001 the sum is 222, the rest 2 and the digit 9.
    return rest < 2 ? 0 : 11 - rest;
}

}  // namespace

std::string DigitsOf(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

bool CheckCnpj(std::string_view digits, bool lenient) {
    if (lenient && (digits.empty() || AllSame(digits, 14, '0') || AllSame(digits, 14, '1')))
        return true;
    // Fourteen zeros need their own test: their sums are 0, both check digits come out as 0 and
    // they would pass.
    if (digits.size() != 14 || !IsDigits(digits) || AllSame(digits, 14, '0')) return false;
    // The second digit's weights over the twelve run 3..9, 2..6; the first check digit takes
    // weight 2 in the thirteen-digit form, the same as "plus twice the first check digit".
    int first = Mod11Digit(digits.substr(0, 12), 2, 9);
    int second = Mod11Digit(digits.substr(0, 13), 2, 9);
    return digits[12] - '0' == first && digits[13] - '0' == second;
}

bool CheckCpf(std::string_view digits, bool lenient) {
    if (lenient && (digits.empty() || AllSame(digits, 11, '0') || AllSame(digits, 11, '1')))
        return true;
    if (digits.size() != 11 || !IsDigits(digits)) return false;
    // Both patterns satisfy the arithmetic: nine ones sum to 54, rest 10, digit 1, and ten ones to
    // 65, again digit 1.
    if (AllSame(digits, 11, '0') || AllSame(digits, 11, '1')) return false;
    int first = Mod11Digit(digits.substr(0, 9), 2, 11);
    int second = Mod11Digit(digits.substr(0, 10), 2, 11);
    return digits[9] - '0' == first && digits[10] - '0' == second;
}

std::string ProposeGtCode(std::string_view cnpjText) {
    std::string code(kDefaultGtCode);
    if (cnpjText == "00.000.000/0000-00") return code;
    std::string digits = DigitsOf(cnpjText);
    int sum = 0;
    for (char c : digits) sum += c - '0';
    int firstDigit = digits.size() > 0 ? digits[0] - '0' : 0;
    int secondDigit = digits.size() > 1 ? digits[1] - '0' : 0;
    double quotient = std::pow(static_cast<double>(sum), kGtCodeExponent);
    quotient = quotient / (firstDigit + 1) / (secondDigit + 1);
    int64_t n;
    // Converting a double outside the int64_t range is undefined, so such a value becomes the
    // minimum. The negated comparisons catch NaN too.
    if (!(quotient < 9223372036854775808.0) || !(quotient >= -9223372036854775808.0))
        n = std::numeric_limits<int64_t>::min();
    else
        n = static_cast<int64_t>(quotient);
    int i = 0;
    while (n != 0) {
        int r = static_cast<int>(n % 10);
        // The remainder of a negative n is zero or negative, and it has to serve as an index.
        if (r < 0) r = -r;
        n /= 10;
        // Swaps keep the ten letters distinct. "12.345.678/0001-95" gives n = 149568446308, so
        // position 0 swaps with 8, then position 1 with 0.
        std::swap(code[static_cast<size_t>(i)], code[static_cast<size_t>(r)]);
        i = i == 9 ? 0 : i + 1;
    }
    return code;
}

}  // namespace orbidex
