/*
 * Turns a keystroke in an amount field into its next digit string, keeping the number of digits
 * constant.
 */
#include "fiscal/amount_entry.h"

namespace orbidex {

const char* const kAmountEntryHint =
    "Os dígitos entram pela direita, como numa caixa registradora (1, 2, 5 dá 1,25).\n"
    "Backspace apaga o último dígito; Delete, Ctrl+A ou Esc zeram o campo.";

std::optional<std::string> AmountKey(const std::string& digits, int key) {
    if (key == kAmountEscape || key == kAmountDelete || key == kAmountSelectAll)
        return std::string(digits.size(), '0');
    if (key == kAmountBackspace) {
        // With nothing to drop, size() - 1 below would wrap around.
        if (digits.empty()) return std::nullopt;
        return '0' + digits.substr(0, digits.size() - 1);
    }
    if (key < '0' || key > '9' || digits.empty()) return std::nullopt;
    // "00012" and the key '5' give "00125"; Backspace above turns that back into "00012".
    std::string next = digits.substr(1);
    next += static_cast<char>(key);
    return next;
}

}  // namespace orbidex
