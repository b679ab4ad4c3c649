#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system_error.h"

namespace orbidex {
namespace {

std::string NotRegular(const std::string& path, mode_t mode) {
    const char* what = "não é um arquivo comum";
    if (S_ISDIR(mode))
        what = "é uma pasta, não um arquivo";
    else if (S_ISFIFO(mode))
        what = "é um FIFO (pipe), não um arquivo comum";
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        what = "é um dispositivo, não um arquivo comum";
    else if (S_ISSOCK(mode))
        what = "é um soquete, não um arquivo comum";
    return path + ": " + what;
}

bool Fail(const std::string& path, int err, std::string* error) {
    if (error) *error = path + ": " + SystemErrorText(err);
    return false;
}

}  // namespace

int OpenRegularFile(const std::string& path, std::string* error) {
    if (path.empty()) {
        Fail("(nome de arquivo vazio)", ENOENT, error);
        return -1;
    }
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        Fail(path, errno, error);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        Fail(path, err, error);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = NotRegular(path, st.st_mode);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool CheckRegularTarget(const std::string& path, std::string* error) {
    if (path.empty()) return Fail("(nome de arquivo vazio)", ENOENT, error);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return true;  // a new file (or a folder that fails later)
    if (S_ISREG(st.st_mode)) return true;
    if (error) *error = NotRegular(path, st.st_mode);
    return false;
}

bool ReadFilePrefix(const std::string& path, size_t maxBytes, std::string& data,
                    std::string* error) {
    data.clear();
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return false;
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
