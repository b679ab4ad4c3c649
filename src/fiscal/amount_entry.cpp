#include "fiscal/amount_entry.h"

namespace orbidex {

std::optional<std::string> AmountKey(const std::string& digits, int key) {
    if (key == 27) return std::string(digits.size(), '0');
    if (key < '0' || key > '9' || digits.empty()) return std::nullopt;
    std::string next = digits.substr(1);
    next += static_cast<char>(key);
    return next;
}

}  // namespace orbidex
