/*
 * Maps a regular file read-only and exposes its bytes until Close, the next Open or destruction,
 * after which earlier Data() views dangle. The descriptor is needed only while mapping.
 */
#include "platform/mapped_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"
#include "platform/system_error.h"

namespace orbidex {

MappedFile::~MappedFile() {
    Close();
}

bool MappedFile::Open(const std::string& path, std::string* error) {
    Close();
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        if (error) *error = path + ": " + SystemErrorText(errno);
        ::close(fd);
        return false;
    }
    size_ = static_cast<size_t>(info.st_size);
    // mmap rejects a zero length, so an empty file succeeds unmapped.
    if (size_ == 0) {
        ::close(fd);
        return true;
    }
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    // Saved because close may change errno.
    const int mapError = errno;
    ::close(fd);
    if (p == MAP_FAILED) {
        // Otherwise Data() would pair a null pointer with a non-zero length.
        size_ = 0;
        if (error) *error = path + ": " + SystemErrorText(mapError);
        return false;
    }
    data_ = static_cast<const char*>(p);
    mapped_ = true;
    return true;
}

void MappedFile::Close() {
    if (mapped_) ::munmap(const_cast<char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

}  // namespace orbidex
