/*
 * Implements SystemFile over Win32 handles, stored as intptr_t so the class looks the same on each
 * platform. INVALID_HANDLE_VALUE equals -1, which therefore also marks an object that owns
 * nothing, such as one moved from or closed. Open filters out device names and folders with their
 * own messages before reporting the system's reason. Close flushes and reports failures; the
 * destructor only releases the handle.
 */
#include "platform/file_io.h"

#include <cstring>

#include "platform/regular_file.h"
#include "platform/system_error.h"
#include "platform/win32_util.h"

namespace orbidex {
namespace {

HANDLE H(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

std::string ErrorText(int errnoValue) {
    return SystemErrorText(errnoValue);
}

std::optional<SystemFile> SystemFile::Open(const std::string& path, Mode mode, std::string* error) {
    const bool read = mode == Mode::Read;
    // Refused by name: opening "COM5" would take the port from the printer's program.
    if (IsWindowsDeviceName(path)) {
        if (error) *error = NotRegularFileText(path, NonRegularKind::Device);
        return std::nullopt;
    }
    // Reading shares everything, so a file another program is writing, renaming or deleting can
    // still be opened. Replacing lets others read meanwhile but not write or delete.
    HANDLE h = ::CreateFileW(
        win32::Wide(path).c_str(), read ? GENERIC_READ : GENERIC_WRITE,
        read ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ, nullptr,
        read ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // A folder opened as a file is refused with "access denied": name it as a folder.
        DWORD code = ::GetLastError();
        // This call can overwrite the last error, which is why the code from CreateFileW was saved
        // first.
        const DWORD attributes = ::GetFileAttributesW(win32::Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (error) *error = NotRegularFileText(path, NonRegularKind::Folder);
            return std::nullopt;
        }
        if (error) *error = path + ": " + win32::ErrorMessage(code);
        return std::nullopt;
    }
    // A named pipe or a device ("COM1", "NUL") is not a file to read.
    if (read && ::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        if (error) *error = NotRegularFileText(path, NonRegularKind::Device);
        return std::nullopt;
    }
    return SystemFile(reinterpret_cast<intptr_t>(h));
}

SystemFile::SystemFile(SystemFile&& other) noexcept : handle_(other.handle_) {
    other.handle_ = -1;
}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
    if (this != &other) {
        Release();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

SystemFile::~SystemFile() {
    Release();
}

void SystemFile::Release() {
    // Compared with -1 rather than tested for a sign, since a HANDLE is a pointer-sized value and
    // not a small descriptor number.
    if (handle_ != -1) ::CloseHandle(H(handle_));
    handle_ = -1;
}

long long SystemFile::Read(void* buffer, size_t capacity, std::string* error) {
    DWORD got = 0;
    // ReadFile takes a 32-bit count, so a request is capped at 1 GiB. A larger capacity just
    // yields a short read, and the caller reads on until 0.
    const DWORD want = capacity > 0x40000000 ? 0x40000000 : static_cast<DWORD>(capacity);
    if (!::ReadFile(H(handle_), buffer, want, &got, nullptr)) {
        const DWORD code = ::GetLastError();
        // A pipe whose writer has closed reports an error where a file would return zero bytes;
        // both mean the end of the data.
        if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
        if (error) *error = win32::ErrorMessage(code);
        return -1;
    }
    return got;
}

bool SystemFile::Write(const void* data, size_t size, std::string* error) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // Each call takes at most 1 GiB, so 2.5 GiB needs at least three rounds.
        const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD done = 0;
        if (!::WriteFile(H(handle_), p, want, &done, nullptr)) {
            if (error) *error = win32::ErrorMessage(::GetLastError());
            return false;
        }
        if (done == 0) {
            if (error) *error = "nada gravado";
            return false;
        }
        p += done;
        size -= done;
    }
    return true;
}

bool SystemFile::Close(std::string* error) {
    if (handle_ == -1) return true;
    HANDLE h = H(handle_);
    // Given up before flushing, so neither a second Close nor the destructor touches the handle
    // again.
    handle_ = -1;
    bool ok = true;
    if (::GetFileType(h) == FILE_TYPE_DISK && !::FlushFileBuffers(h)) {
        const DWORD code = ::GetLastError();
        // A file opened for reading only cannot be flushed; nothing is lost there.
        if (code != ERROR_ACCESS_DENIED) {
            ok = false;
            if (error) *error = win32::ErrorMessage(code);
        }
    }
    // Closing happens whatever the flush returned; its own error is reported only when no earlier
    // one was.
    if (!::CloseHandle(h) && ok) {
        ok = false;
        if (error) *error = win32::ErrorMessage(::GetLastError());
    }
    return ok;
}

std::optional<uint64_t> SystemFile::Size() const {
    LARGE_INTEGER size{};
    // Pipes and consoles have no size to ask for, so the type is checked first.
    if (::GetFileType(H(handle_)) != FILE_TYPE_DISK || !::GetFileSizeEx(H(handle_), &size))
        return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
}

}  // namespace orbidex
