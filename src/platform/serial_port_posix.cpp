/*
 * Drives a Linux tty through termios, refusing a device that another program is seen to hold and
 * moving bytes with poll. Opening chains a file lock, a tty check, the exclusive flag and a scan
 * of /proc before settings are applied, and the finished object then owns both the device and an
 * eventfd. Reads and blocked writes sleep on both descriptors, so waking the port ends either
 * wait; the wake-up is never reset, and a woken port stays that way. Bytes moved are added to
 * process-wide totals per device number, which outlive the port.
 */
#include "platform/serial_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#include <map>
#include <mutex>

#include "platform/clock.h"
#include "platform/system_error.h"

namespace orbidex {
namespace {

// For EBUSY the holders are looked up afresh while the message is built, so the list can be empty
// although the port was busy; the parentheses are then left out.
std::string Reason(const std::string& device, int err) {
    if (err == EBUSY) {
        const std::string holders = SerialPort::HolderText(device);
        return device + ": porta ocupada por outro programa" +
               (holders.empty() ? std::string() : " (" + holders + ")");
    }
    return device + ": " + SystemErrorText(err);
}

// Picks the process and descriptor entries out of /proc listings: "1234" passes, "self", "." and
// ".." do not. The empty string needs its own test, since the loop would let it through.
bool IsNumber(const char* text) {
    if (*text == '\0') return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// The pseudo-terminal index a ptmx descriptor of process `pid` serves, or -1.
int PtyIndexOfMaster(const std::string& pid, const std::string& fd) {
    // readlink adds no terminator, so one byte is kept for it. A target cut at 63 characters
    // cannot equal either of the short ptmx paths, so the cut does no harm.
    char target[64];
    const std::string link = "/proc/" + pid + "/fd/" + fd;
    ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return -1;
    target[n] = '\0';
    if (std::strcmp(target, "/dev/ptmx") != 0 && std::strcmp(target, "/dev/pts/ptmx") != 0)
        return -1;
    std::FILE* info = std::fopen(("/proc/" + pid + "/fdinfo/" + fd).c_str(), "re");
    if (!info) return -1;
    int index = -1;
    char line[128];
    while (std::fgets(line, sizeof line, info))
        if (std::sscanf(line, "tty-index: %d", &index) == 1) break;
    std::fclose(info);
    return index;
}

// The pseudo-terminal index of a /dev/pts device number, or -1 for any other device.
int PtyIndexOfSlave(dev_t device) {
    const unsigned group = major(device);
    // Linux gives pseudo-terminal slaves the majors 136 to 143 with 256 minors each: major 137,
    // minor 5 is index 256 + 5 = 261.
    if (group < 136 || group > 143) return -1;
    return static_cast<int>((group - 136) * 256 + minor(device));
}

// Opens the device exclusively among cooperating programs (flock) and checks it is a tty
// that no other program holds: not with TIOCEXCL (which root would pass), nor opened plainly.
int OpenLocked(const std::string& device, std::string* error, int* errorCode = nullptr) {
    // Takes the error by value, so errno has to be saved before close, which may overwrite it.
    auto failed = [&](int err) {
        if (error) *error = Reason(device, err);
        if (errorCode) *errorCode = err;
        return -1;
    };
    // O_NONBLOCK keeps the open from waiting for a carrier and gives Write the EAGAIN it waits on.
    // O_NOCTTY keeps the device from becoming our controlling terminal. O_CLOEXEC matters for the
    // lock too: a descriptor inherited by an executed program would keep the flock alive.
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    // The lock belongs to this open of the device, so a second open inside this same process is
    // refused as well, which Holders would not notice because it skips its own pid.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return failed(err);
    }
    if (!::isatty(fd)) {
        ::close(fd);
        return failed(ENOTTY);
    }
    int exclusive = 0;
    // Where the kernel does not know this request the ioctl fails and the check is passed over.
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
        ::close(fd);
        return failed(EBUSY);
    }
    // A plain open leaves neither a lock nor the exclusive flag, so only the /proc scan can show
    // it.
    if (!SerialPort::Holders(device).empty()) {
        ::close(fd);
        return failed(EBUSY);
    }
    return fd;
}

}  // namespace

// The B constants are termios codes, not the rates themselves. 0 equals B0, which asks for a
// hang-up, so Open turns it away before it can reach the speed setters.
unsigned SpeedConstant(int bitsPerSecond) {
    switch (bitsPerSecond) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return 0;
    }
}

namespace {

// Guards gCounts for all ports and threads. Entries are not erased, so the totals carry on when a
// device is closed and opened again.
std::mutex gCountsMutex;
std::map<uint64_t, LineCounts> gCounts;

// Adds differences to the totals; `open` is 1 from the constructor, -1 from the destructor and 0
// for traffic. The first use of a device creates its entry with zeros.
void Count(uint64_t deviceId, uint64_t written, uint64_t read, int open) {
    std::lock_guard lock(gCountsMutex);
    LineCounts& c = gCounts[deviceId];
    c.written += written;
    c.read += read;
    c.open += open;
}

}  // namespace

LineCounts SerialPort::CountsFor(uint64_t deviceId) {
    std::lock_guard lock(gCountsMutex);
    // find rather than [], so that asking about an unknown device leaves no entry behind.
    auto it = gCounts.find(deviceId);
    return it == gCounts.end() ? LineCounts{} : it->second;
}

SerialPort::SerialPort(int fd, int wakeFd, std::string device)
    : fd_(fd), wakeFd_(wakeFd), device_(std::move(device)) {
    struct stat info {};
    // If fstat fails the id stays 0 and the traffic is counted under key 0; the destructor uses
    // the same id, so the open count still balances.
    if (::fstat(fd_, &info) == 0) deviceId_ = static_cast<uint64_t>(info.st_rdev);
    Count(deviceId_, 0, 0, 1);
}

// Closes both descriptors, so no thread may still be inside ReadChunk or Write: call Wake() and
// let them return first.
SerialPort::~SerialPort() {
    Count(deviceId_, 0, 0, -1);
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    ::close(wakeFd_);
}

// Compares device numbers instead of paths, so a program that opened the device through a symbolic
// link is found too. Anything but a character device gives an empty list.
std::vector<std::string> SerialPort::Holders(const std::string& device) {
    std::vector<std::string> holders;
    struct stat wanted {};
    if (::stat(device.c_str(), &wanted) != 0 || !S_ISCHR(wanted.st_mode)) return holders;
    const int ptyIndex = PtyIndexOfSlave(wanted.st_rdev);
    const std::string self = std::to_string(::getpid());
    DIR* processes = ::opendir("/proc");
    if (!processes) return holders;
    while (dirent* process = ::readdir(processes)) {
        if (!IsNumber(process->d_name) || self == process->d_name) continue;
        const std::string pid = process->d_name;
        DIR* fds = ::opendir(("/proc/" + pid + "/fd").c_str());
        if (!fds) continue;  // another user's process: not ours to know
        bool holds = false;
        bool otherEnd = false;
        while (dirent* fd = ::readdir(fds)) {
            if (!IsNumber(fd->d_name)) continue;
            struct stat info {};
            if (::stat(("/proc/" + pid + "/fd/" + fd->d_name).c_str(), &info) == 0 &&
                S_ISCHR(info.st_mode) && info.st_rdev == wanted.st_rdev)
                holds = true;
            // The program on the other end of a pseudo-terminal (a virtual printer) keeps it
            // open as a matter of course: it is the line, not a second user of it.
            else if (ptyIndex >= 0 && PtyIndexOfMaster(pid, fd->d_name) == ptyIndex)
                otherEnd = true;
        }
        ::closedir(fds);
        // A process with both ends of the pseudo-terminal open is left out as well, since it
        // serves the line.
        if (!holds || otherEnd) continue;
        std::string name;
        if (std::FILE* comm = std::fopen(("/proc/" + pid + "/comm").c_str(), "re")) {
            char text[64] = {};
            if (std::fgets(text, sizeof text, comm)) name = text;
            std::fclose(comm);
        }
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
        holders.push_back((name.empty() ? std::string("?") : name) + ", pid " + pid);
    }
    ::closedir(processes);
    return holders;
}

std::string SerialPort::HolderText(const std::string& device) {
    std::string text;
    for (const std::string& holder : Holders(device)) text += (text.empty() ? "" : "; ") + holder;
    return text;
}

// Looks without opening, so a busy device counts as present and no lock is disturbed.
bool SerialPort::DevicePresent(const std::string& device) {
    struct stat info {};
    return ::stat(device.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// Runs the same checks as Open but leaves the line settings alone. The lock is held for a moment,
// during which another open of the device is refused.
bool SerialPort::Probe(const std::string& device, std::string* error, int* errorCode) {
    int fd = OpenLocked(device, error, errorCode);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& device, int bitsPerSecond,
                                             std::string* error) {
    unsigned speed = SpeedConstant(bitsPerSecond);
    if (speed == 0) {
        if (error)
            *error = device + ": velocidade de " + std::to_string(bitsPerSecond) +
                     " bit/s não suportada";
        return nullptr;
    }
    int fd = OpenLocked(device, error);
    if (fd < 0) return nullptr;
    // Root bypasses TIOCEXCL; flock above covers cooperating programs in that case.
    ::ioctl(fd, TIOCEXCL);

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        int err = errno;
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        if (error) *error = Reason(device, err);
        return nullptr;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL makes the driver ignore the carrier line; without CREAD nothing would be received.
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP | IGNPAR | PARMRK);
    // With VMIN and VTIME both 0 a read returns at once with whatever is there; all waiting is
    // left to poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    ::tcsetattr(fd, TCSANOW, &tio);

    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &lines);  // pseudo-terminals have no modem lines

    // FTDI-type adapters otherwise hold bytes for 16 ms, close to the 25 ms read interval.
    serial_struct serial{};
    // Reads the driver's settings first and changes one flag, so the others are written back as
    // they were. Drivers without this request keep their own latency.
    if (::ioctl(fd, TIOCGSERIAL, &serial) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(fd, TIOCSSERIAL, &serial);
    }

    // The counter is never read back, so after one Wake() it stays readable and ends every later
    // poll at once.
    int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        int err = errno;
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        if (error) *error = Reason(device, err);
        return nullptr;
    }
    return std::unique_ptr<SerialPort>(new SerialPort(fd, wakeFd, device));
}

// The deadline moves with each read. With a 25 ms interval and bytes at 0, 10 and 30 ms it goes to
// 25, 35 and then 55 ms, where the chunk ends.
SerialPort::ReadResult SerialPort::ReadChunk(uint8_t* buffer, size_t capacity, int intervalMs,
                                             size_t* length, const std::function<void()>& started) {
    *length = 0;
    uint64_t deadline = 0;
    // Clears the flag on every way out, so InputPending cannot stay true after a return.
    struct Taking {
        std::atomic<bool>& flag;
        ~Taking() { flag.store(false); }
    } taking{taking_};
    while (*length < capacity) {
        if (woken_.load()) return ReadResult::Woken;
        int timeout = -1;
        if (*length > 0) {
            // With the deadline at 1025, a tick of 1010 leaves 15 ms. At 1030 the unsigned
            // difference would wrap, so 0 is used; that poll still picks up bytes already queued.
            uint64_t now = RealTickMs();
            timeout = now >= deadline ? 0 : static_cast<int>(deadline - now);
        }
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int r = ::poll(fds, 2, timeout);
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            MarkHungUp();
            return ReadResult::HungUp;
        }
        // Tested before the input, so a wake-up wins even when bytes are waiting.
        if (fds[1].revents != 0) return ReadResult::Woken;
        if (r == 0) return ReadResult::Chunk;  // quiet for the interval after some bytes
        // Input comes before the hang-up flags, because poll can report both and the last bytes
        // sent should still be read.
        if (fds[0].revents & POLLIN) {
            // Stays set until the return: the read empties the driver's queue, and FIONREAD alone
            // would call the line quiet while the chunk is still being gathered.
            taking_.store(true);
            ssize_t n = ::read(fd_, buffer + *length, capacity - *length);
            if (n > 0) {
                Count(deviceId_, 0, static_cast<uint64_t>(n), 0);
                if (*length == 0 && started) started();
                *length += static_cast<size_t>(n);
                deadline = RealTickMs() + static_cast<uint64_t>(intervalMs);
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // 0 after "readable", or EIO: the other side is gone.
            MarkHungUp();
            return ReadResult::HungUp;
        }
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            MarkHungUp();
            return ReadResult::HungUp;
        }
    }
    return ReadResult::Chunk;
}

bool SerialPort::InputPending() const {
    if (taking_.load()) return true;
    int queued = 0;
    return ::ioctl(fd_, FIONREAD, &queued) == 0 && queued > 0;
}

void SerialPort::Wake() {
    // The flag is set before the eventfd is written, so a thread roused by it already finds the
    // flag; it also stops a Write that never has to poll.
    woken_.store(true);
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// The mutex is held for the whole frame, so frames from two threads cannot mix. If the driver
// takes 60 of 100 bytes, the next round offers the other 40. After false, part of the frame may
// already be out.
bool SerialPort::Write(const uint8_t* data, size_t length) {
    std::lock_guard lock(writeMutex_);
    size_t done = 0;
    while (done < length) {
        if (woken_.load()) return false;
        ssize_t n = ::write(fd_, data + done, length - done);
        if (n > 0) {
            Count(deviceId_, static_cast<uint64_t>(n), 0, 0);
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The driver's output buffer is full: wait for room, a wake-up or a hang-up, then try
        // again.
        if (n < 0 && errno == EAGAIN) {
            pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
            int r = ::poll(fds, 2, -1);
            if (r < 0 && errno != EINTR) return false;
            if (fds[1].revents != 0) return false;
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                MarkHungUp();
                return false;
            }
            continue;
        }
        if (n < 0 && errno == EIO) MarkHungUp();
        return false;
    }
    return true;
}

bool SerialPort::Purge() {
    // Pending input is read away rather than flushed, so that every byte that arrived is
    // counted as taken.
    uint8_t discard[256];
    for (;;) {
        const ssize_t n = ::read(fd_, discard, sizeof discard);
        if (n > 0) {
            Count(deviceId_, 0, static_cast<uint64_t>(n), 0);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    // Only output is flushed here, the input having been read above. Dropped bytes were counted
    // when written and stay in the total.
    return ::tcflush(fd_, TCOFLUSH) == 0;
}

size_t SerialPort::InputWaiting() {
    int count = 0;
    return ::ioctl(fd_, FIONREAD, &count) == 0 && count > 0 ? static_cast<size_t>(count) : 0;
}

bool SerialPort::IsCtsOn() {
    if (hungUp_.load()) return false;
    int bits = 0;
    if (::ioctl(fd_, TIOCMGET, &bits) == 0) return (bits & TIOCM_CTS) != 0;
    // ENOTTY and EINVAL mean the device has no modem lines; any other error is a real failure and
    // reads as off.
    if (errno != ENOTTY && errno != EINVAL) {
        if (errno == EIO) MarkHungUp();
        return false;
    }
    // No modem lines (pseudo-terminal): "on" while the other side is there.
    pollfd p{fd_, 0, 0};
    // poll reports hang-up and error without being asked, so no events are requested, and the zero
    // time-out makes it a mere look.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        MarkHungUp();
        return false;
    }
    return true;
}

}  // namespace orbidex
