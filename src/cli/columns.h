#pragma once
// Column layout for orbidexctl listings with accented (UTF-8) labels.
#include <string>
#include <string_view>

namespace orbidex::cli {

// `utf8` followed by blanks up to `columns` characters (not bytes).
std::string PadColumns(std::string_view utf8, size_t columns);

}  // namespace orbidex::cli
