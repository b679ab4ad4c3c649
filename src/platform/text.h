#pragma once
// Small text helpers shared by the subsystems.
#include <string>
#include <string_view>

namespace orbidex {

// The text without its trailing blanks (fixed-width fields as the operator typed them).
inline std::string TrimTrailingBlanks(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view()
                                                     : text.substr(0, end + 1));
}

}  // namespace orbidex
