/*
 * Replaces a file in one step: the content goes to a temporary file beside the target, which is
 * renamed over it once complete. The calls run in the order Open, Write as often as needed, then
 * Commit, and they share fd_ and tempPath_. A step that fails after Open goes through Discard,
 * which removes the temporary file and leaves the target as it was. Every step returns false at
 * once when failed_ is set.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/system_error.h"
#include "platform/temp_files.h"

namespace orbidex {
namespace {

// "a/b.txt" gives "a", "/b.txt" gives "/", and a bare "b.txt" gives "." so that the result can
// still be opened as a folder.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

// Both fields are reset, so a second call does nothing. An empty tempPath_ means there is no file
// to delete.
void AtomicFileWriter::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        ForgetTemporaryFile(tempPath_);
    }
    tempPath_.clear();
}

bool AtomicFileWriter::Open() {
    if (failed_) return false;
    if (!CheckTarget()) return false;
    // mkstemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // buffer. Building the name from path_ keeps the temporary file in the target's folder, and so
    // on the file system where rename can work.
    std::vector<char> name(path_.begin(), path_.end());
    const std::string suffix = tempTag_ + "XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return Fail(path_, errno);
    fd_ = fd;
    tempPath_ = name.data();
    RememberTemporaryFile(tempPath_);
    // mkstemp makes the file private; a replaced file keeps its mode, a new one gets 0644.
    struct stat st {};
    // The mask drops the file type bits and keeps the permissions: 0100640 becomes 0640. fchmod
    // ignores the umask, so a new file gets exactly 0644.
    mode_t mode = (::stat(path_.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0644;
    ::fchmod(fd_, mode);
    return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
    if (failed_) return false;
    if (fd_ < 0) return Fail(path_, EBADF);
    const char* p = static_cast<const char*>(data);
    // write may take less than asked: if 4096 of 10000 bytes are accepted, the next round sends
    // the remaining 5904. A size of zero succeeds without a call.
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because the close and unlink in Discard can change errno.
            int err = errno;
            Discard();
            return Fail(path_, err);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool AtomicFileWriter::Commit() {
    if (failed_) return false;
    if (fd_ < 0) return Fail(path_, EBADF);
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on an incomplete file.
    if (::fsync(fd_) != 0) {
        int err = errno;
        Discard();
        return Fail(path_, err);
    }
    int fd = fd_;
    // Cleared before the close, so that Discard cannot close the same number again after a
    // failure.
    fd_ = -1;
    if (::close(fd) != 0) {
        int err = errno;
        Discard();
        return Fail(path_, err);
    }
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        int err = errno;
        Discard();
        return Fail(path_, err);
    }
    // The temporary name is gone after the rename, so it is only forgotten; clearing it keeps a
    // later Discard from trying to unlink it.
    ForgetTemporaryFile(tempPath_);
    tempPath_.clear();
    // Make the rename itself durable; a folder that cannot be synced is not an error.
    int dir = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace orbidex
