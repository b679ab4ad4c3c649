/*
 * Opens a file for reading without waiting and hands out the descriptor only if it is a regular
 * file. The type is checked after opening, on the descriptor itself, and blocking mode is restored
 * last. The caller owns the returned descriptor and must close it.
 */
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
    NonRegularKind kind = NonRegularKind::Other;
    if (S_ISDIR(mode))
        kind = NonRegularKind::Folder;
    else if (S_ISFIFO(mode))
        kind = NonRegularKind::Fifo;
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        kind = NonRegularKind::Device;
    else if (S_ISSOCK(mode))
        kind = NonRegularKind::Socket;
    return NotRegularFileText(path, kind);
}

// The false result is not used by OpenRegularFile, which returns -1 itself.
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
    // Asking the descriptor rather than the path ensures that the file checked is the one opened,
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        // Saved first because close may change errno.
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
    // Clears just the non-blocking bit and keeps the other status flags.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

}  // namespace orbidex
