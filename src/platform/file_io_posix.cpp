/*
 * Implements SystemFile over POSIX descriptors. Open yields an object that solely owns its
 * descriptor; moving hands it over and leaves -1 behind, which Release and Close take as nothing
 * to close. Errors from Open carry the path, while Read, Write and Close give the reason alone. A
 * writer that must know its data reached the disk has to call Close, because the destructor
 * neither syncs nor reports.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"
#include "platform/system_error.h"

namespace orbidex {

std::string ErrorText(int errnoValue) {
    return SystemErrorText(errnoValue);
}

std::optional<SystemFile> SystemFile::Open(const std::string& path, Mode mode, std::string* error) {
    if (mode == Mode::Read) {
        // Regular files only, and never a wait on a FIFO or a device.
        const int fd = OpenRegularFile(path, error);
        if (fd < 0) return std::nullopt;
        return SystemFile(fd);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = path + ": " + ErrorText(errno);
        return std::nullopt;
    }
    return SystemFile(fd);
}

SystemFile::SystemFile(SystemFile&& other) noexcept : handle_(other.handle_) {
    other.handle_ = -1;
}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
    if (this != &other) {
        // The descriptor already held is closed first, or it would leak when overwritten.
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
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

long long SystemFile::Read(void* buffer, size_t capacity, std::string* error) {
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), buffer, capacity);
        if (n >= 0) return n;
        // A signal arrived before any data was read, so the call is simply repeated.
        if (errno == EINTR) continue;
        if (error) *error = ErrorText(errno);
        return -1;
    }
}

bool SystemFile::Write(const void* data, size_t size, std::string* error) {
    const char* p = static_cast<const char*>(data);
    // write may accept only part of the data, so the loop advances by what was taken. A size of
    // zero succeeds without a call.
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(handle_), p, size);
        if (n < 0 && errno == EINTR) continue;
        // Zero progress counts as failure, otherwise the loop could spin forever.
        if (n <= 0) {
            if (error) *error = n < 0 ? ErrorText(errno) : "nada gravado";
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SystemFile::Close(std::string* error) {
    if (handle_ < 0) return true;
    const int fd = static_cast<int>(handle_);
    // Cleared before the calls below, so the destructor cannot close the same descriptor number
    // twice.
    handle_ = -1;
    // A pipe or a terminal cannot be synced; that is not a failure.
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok && error) *error = ErrorText(errno);
    // The descriptor is closed even after a failed sync, but the first reason is the one kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        if (error) *error = ErrorText(errno);
    }
    return ok;
}

std::optional<uint64_t> SystemFile::Size() const {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

}  // namespace orbidex
