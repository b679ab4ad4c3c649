/*
 * Maps a disk file read-only through a file handle, a mapping object and a view, of which only the
 * view outlives Open. Data() points straight into that view, so its result is valid until Close,
 * another Open or destruction. The members are set only once everything has succeeded, so a failed
 * Open leaves the object empty.
 */
#include "platform/mapped_file.h"

#include "platform/regular_file.h"
#include "platform/win32_util.h"

namespace orbidex {

MappedFile::~MappedFile() {
    Close();
}

bool MappedFile::Open(const std::string& path, std::string* error) {
    // Drops any earlier mapping first, even if the new file then fails to open.
    Close();
    auto fail = [&](DWORD code) {
        if (error) *error = path + ": " + win32::ErrorMessage(code);
        return false;
    };
    // Checked by name because merely opening a device can already affect it.
    if (IsWindowsDeviceName(path)) {
        if (error) *error = NotRegularFileText(path, NonRegularKind::Device);
        return false;
    }
    HANDLE file = ::CreateFileW(win32::Wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = ::GetLastError();
        // Asked only after a failure, to tell a folder from a real access problem; the original
        // code is already saved.
        const DWORD attributes = ::GetFileAttributesW(win32::Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (error) *error = NotRegularFileText(path, NonRegularKind::Folder);
            return false;
        }
        return fail(code);
    }
    // A named pipe or a device ("COM1", "NUL") is not a file to map.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        if (error) *error = NotRegularFileText(path, NonRegularKind::Device);
        return false;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size)) {
        const DWORD code = ::GetLastError();
        ::CloseHandle(file);
        return fail(code);
    }
    // CreateFileMappingW refuses an empty file, so this case succeeds with no view.
    if (size.QuadPart == 0) {
        ::CloseHandle(file);
        return true;
    }
    // The view keeps the file mapped after both handles are closed.
    HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    // Read before CloseHandle, which could replace the error.
    const DWORD mappingError = ::GetLastError();
    ::CloseHandle(file);
    if (!mapping) return fail(mappingError);
    void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    const DWORD viewError = ::GetLastError();
    ::CloseHandle(mapping);
    if (!view) return fail(viewError);
    data_ = static_cast<const char*>(view);
    size_ = static_cast<size_t>(size.QuadPart);
    mapped_ = true;
    return true;
}

void MappedFile::Close() {
    // The view is released by its base address alone, so size_ is not needed here.
    if (mapped_) ::UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

}  // namespace orbidex
