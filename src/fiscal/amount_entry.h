#pragma once
// The cash-register keystroke rule of the amount fields: a digit enters from the right and
// pushes the leftmost one out; Esc zeroes the field; every other key is discarded.
#include <optional>
#include <string>

namespace orbidex {

// `digits` is the field's digit string (one per digit position of its mask). Returns the
// new digit string for a digit or Esc (27); nullopt when the key is discarded.
std::optional<std::string> AmountKey(const std::string& digits, int key);

}  // namespace orbidex
