/*
 * Replaces a file by writing a temporary one beside it and putting that in the target's place at
 * the end. Open creates the temporary file, Write appends to it, and Commit flushes, closes and
 * swaps it in; handle_ and tempPath_ carry the state between them. A failure in Write or Commit
 * calls Discard before the error is reported, so the temporary file is not left to be taken up
 * later.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/system_error.h"
#include "platform/win32_util.h"

namespace orbidex {

// The handle is closed first: Open shares the file with nobody, so it could not be deleted while
// still open. A null handle_ means none is open.
void AtomicFileWriter::Discard() {
    if (handle_) ::CloseHandle(handle_);
    handle_ = nullptr;
    if (!tempPath_.empty()) ::DeleteFileW(win32::Wide(tempPath_).c_str());
    tempPath_.clear();
}

bool AtomicFileWriter::Open() {
    if (failed_) return false;
    if (!CheckTarget()) return false;
    std::random_device seed;
    std::mt19937 random(seed());
    // The random part only makes clashes rare; CREATE_NEW is what guarantees a fresh file, since
    // it fails when the name exists. Another name is then tried, up to 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Room for six hex digits and the terminating null: 0x1a2b is written as "001a2b". The
        // mask keeps the number from needing a seventh digit.
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "%06x", static_cast<unsigned>(random() & 0xffffff));
        std::string temp = path_ + tempTag_ + suffix;
        HANDLE h = ::CreateFileW(win32::Wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so only a good handle is
        // stored and the null test elsewhere stays valid.
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            tempPath_ = std::move(temp);
            return true;
        }
        const DWORD code = ::GetLastError();
        // Only a taken name is worth another try; an error such as a missing folder would come
        // back for every name.
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
            return FailWith(path_, win32::ErrorMessage(code));
    }
    return Fail(path_, EEXIST);
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
    if (failed_) return false;
    if (!handle_) return Fail(path_, EBADF);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile counts in a 32-bit DWORD, so a large size_t is sent in pieces of at most 1
        // GiB: 2.5 GiB goes as 1, 1 and 0.5.
        const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD done = 0;
        const BOOL wrote = ::WriteFile(handle_, p, want, &done, nullptr);
        // A write that succeeds with no bytes would repeat forever, so it is treated as a full
        // disk.
        if (!wrote || done == 0) {
            const DWORD code = wrote ? ERROR_DISK_FULL : ::GetLastError();
            Discard();
            return FailWith(path_, win32::ErrorMessage(code));
        }
        p += done;
        size -= done;
    }
    return true;
}

bool AtomicFileWriter::Commit() {
    if (failed_) return false;
    if (!handle_) return Fail(path_, EBADF);
    // The error code is passed by value and so is read before Discard, whose own calls could
    // replace the last error.
    auto failed = [&](DWORD code) {
        Discard();
        return FailWith(path_, win32::ErrorMessage(code));
    };
    if (!::FlushFileBuffers(handle_)) return failed(::GetLastError());
    HANDLE h = handle_;
    // Cleared before closing, so that Discard does not close the handle a second time.
    handle_ = nullptr;
    if (!::CloseHandle(h)) return failed(::GetLastError());
    const std::wstring target = win32::Wide(path_);
    const std::wstring temp = win32::Wide(tempPath_);
    // ReplaceFileW keeps the replaced file's attributes and permissions; a new file is moved
    // into place, written through to the disk before the call returns.
    bool done = ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
                ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    // Reached for a new file and also when ReplaceFileW fails, in which case the move may still
    // replace the existing target.
    if (!done && !::MoveFileExW(temp.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failed(::GetLastError());
    // The temporary name no longer belongs to this writer, so a later Discard must find nothing to
    // delete.
    tempPath_.clear();
    return true;
}

}  // namespace orbidex
