#pragma once
// std::filesystem paths from and to the UTF-8 text every path is kept in (on Windows a plain
// std::string would be read in the ANSI code page).
#include <filesystem>
#include <string>
#include <string_view>

namespace orbidex {

inline std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace orbidex
