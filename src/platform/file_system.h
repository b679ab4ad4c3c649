#pragma once
// Paths are kept as UTF-8 text everywhere. These turn them into what the system's calls take:
// on Windows a std::filesystem::path or a C stream made from a plain std::string would read it
// in the ANSI code page, and "cópia.c2k" would name another file.
#include <cstdio>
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

// The system's own separator: '\' on Windows, '/' elsewhere.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// `path` with '/' written as the system's separator (shown to the user as the system writes it).
inline std::string NativeSeparators(std::string path) {
    if constexpr (kPathSeparator != '/')
        for (char& c : path)
            if (c == '/') c = kPathSeparator;
    return path;
}

// `folder` (with or without a trailing separator) and `relative` ("c2k/bancos.txt"), joined
// with the system's separators.
inline std::string JoinPath(std::string folder, std::string_view relative) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != kPathSeparator)
        folder += kPathSeparator;
    return NativeSeparators(folder + std::string(relative));
}

// fopen by a UTF-8 path.
inline std::FILE* OpenCFile(const std::string& path, const char* mode) {
#ifdef _WIN32
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return ::_wfopen(Utf8Path(path).c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace orbidex
