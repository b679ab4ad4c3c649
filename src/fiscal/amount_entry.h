#pragma once
// The cash-register keystroke rule of the amount fields: a digit enters from the right and
// pushes the leftmost one out; Backspace takes the last digit back out; Esc, Delete and Ctrl+A
// zero the field; every other key is discarded.
#include <optional>
#include <string>

namespace orbidex {

// The keys besides the digits, as their character codes.
constexpr int kAmountBackspace = 8;
constexpr int kAmountEscape = 27;
constexpr int kAmountDelete = 127;
constexpr int kAmountSelectAll = 1;  // Ctrl+A

// `digits` is the field's digit string (one per digit position of its mask). Returns the
// new digit string for a digit or one of the keys above; nullopt when the key is discarded.
std::optional<std::string> AmountKey(const std::string& digits, int key);

// The rule in the operator's words (the fields' tooltip).
extern const char* const kAmountEntryHint;

}  // namespace orbidex
