/*
 * Forks a child that opens the device and keeps it, so the holder is a process other than the
 * test. The child reports on one pipe whether the open worked, and the constructor waits for that
 * answer.
 */
#include "support/device_holder.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace orbidex::test {

DeviceHolder::DeviceHolder(const std::string& device, Hold hold) {
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    const char* path = device.c_str();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Nothing of the parent's stays open here (a virtual printer's master would make this
        // process the line's other end): only the two pipes, as 0 and 1.
        ::dup2(release[0], 0);
        ::dup2(ready[1], 1);
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
        const int fd = ::open(path, O_RDWR | O_NOCTTY);
        if (fd >= 0 && hold == Hold::Exclusive) ::ioctl(fd, TIOCEXCL);
        const char answer = fd >= 0 ? 'y' : 'n';
        [[maybe_unused]] ssize_t w = ::write(1, &answer, 1);
        char c;
        // No byte is sent on this pipe: the read ends with 0 when the parent closes its end.
        while (::read(0, &c, 1) > 0) {
        }
        if (fd >= 0) ::ioctl(fd, TIOCNXCL);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char answer = 'n';
    if (pid_ > 0 && ::read(ready[0], &answer, 1) == 1) holding_ = answer == 'y';
    ::close(ready[0]);
}

DeviceHolder::~DeviceHolder() {
    // This close must precede waitpid, because the child ends at end of file and the other order
    // would wait forever.
    if (release_ >= 0) ::close(release_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

}  // namespace orbidex::test
