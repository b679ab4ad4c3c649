#include "programming/editor_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system_error.h"

namespace orbidex {
namespace {

bool Fail(const std::string& path, int err, std::string* error) {
    if (error) *error = path + ": " + SystemErrorText(err);
    return false;
}

}  // namespace

bool ReadFilePrefix(const std::string& path, size_t maxBytes, std::string& data,
                    std::string* error) {
    data.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(path, errno, error);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return Fail(path, err, error);
    }
    data.resize(maxBytes);
    size_t got = 0;
    while (got < maxBytes) {
        const ssize_t n = ::read(fd, data.data() + got, maxBytes - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            data.clear();
            return Fail(path, err, error);
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    data.resize(got);
    return true;
}

}  // namespace orbidex
