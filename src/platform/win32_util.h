/*
 * Converts strings between UTF-8 and UTF-16 and turns Win32 error codes into messages.
 * ErrorMessage first asks ErrnoOf for an errno value, which SystemErrorText puts into words; only
 * codes without one go to FormatMessageW, whose wide text comes back through Utf8.
 */
#pragma once
// Helpers shared by the Windows implementations of the platform (included by *_win32.cpp
// only): UTF-8 inside, wide strings at the system's edge, and error texts.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/system_error.h"

namespace orbidex::win32 {

inline std::wstring Wide(const std::string& utf8) {
    // The system call fails on a length of 0, so empty text is answered here.
    if (utf8.empty()) return {};
    // The first call only measures and the second fills. As the length is passed explicitly, n
    // counts no terminating null.
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

inline std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                          nullptr, nullptr);
    return utf8;
}

// The errno value of the common Win32 errors, 0 for the others.
inline int ErrnoOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        // A write-protected disk is reported like a denied access, not as EROFS.
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY:
            return EBUSY;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DIRECTORY:
            return EISDIR;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return 0;
    }
}

// Same words as on Linux where the error has an errno twin; the system's text otherwise.
inline std::string ErrorMessage(DWORD code) {
    // 0 is no errno error, so it can stand for "no twin" here.
    if (int e = ErrnoOf(code)) return SystemErrorText(e);
    // With ALLOCATE_BUFFER the system allocates the text and stores its address here, hence the
    // cast below and the LocalFree. IGNORE_INSERTS leaves markers such as %1 as they are, since no
    // arguments are passed.
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (n > 0 && text) {
        message = Utf8(std::wstring(text, n));
        // System messages usually end in a full stop and a line break, which would get in the way
        // inside a longer sentence.
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                    message.back() == ' ' || message.back() == '.'))
            message.pop_back();
    }
    if (text) ::LocalFree(text);
    // Also reached when nothing was left after the trimming.
    if (message.empty()) message = "erro " + std::to_string(code) + " do Windows";
    return message;
}

}  // namespace orbidex::win32
