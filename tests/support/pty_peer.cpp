/*
 * Plays a printer on the master side of a pseudo-terminal, with a thread that reads frames and
 * writes scripted replies. Run polls the master and two event descriptors, one for stopping and
 * one for hanging up, which the test's thread writes to. The script, the received frames and the
 * hang-up flag are shared under mutex_, and writes to the line go through WriteAll under
 * writeMutex_.
 */
#include "support/pty_peer.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace orbidex::test {
namespace {

int SpeedFromConstant(speed_t s) {
    switch (s) {
        case B1200:
            return 1200;
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        case B230400:
            return 230400;
        default:
            return 0;
    }
}

}  // namespace

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

PtyPeer::PtyPeer() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("cannot create a pseudo-terminal");
    slavePath_ = ::ptsname(master_);
    slaveKeep_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveKeep_ < 0) throw std::runtime_error("cannot open " + slavePath_);
    // Raw from the start, so nothing is echoed before the code under test configures it.
    termios tio{};
    ::tcgetattr(slaveKeep_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slaveKeep_, TCSANOW, &tio);
    // Both descriptors must exist before the thread starts, because Run polls them at once.
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    hangUpFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
}

PtyPeer::~PtyPeer() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
    // The thread is joined before the descriptors are closed, so none goes away or is reused under
    // its poll.
    thread_.join();
    CloseLine();
    ::close(stopFd_);
    ::close(hangUpFd_);
}

int PtyPeer::LineSpeed() const {
    // CloseLine closes the master under this same lock, so master_ stays valid for tcgetattr once
    // the flag has been checked.
    std::lock_guard lock(mutex_);
    if (hungUp_) return 0;
    termios tio{};
    if (::tcgetattr(master_, &tio) != 0) return 0;  // the master reports the slave's settings
    return SpeedFromConstant(::cfgetospeed(&tio));
}

void PtyPeer::AnswerOnlyAt(int speed) {
    std::lock_guard lock(mutex_);
    answerSpeed_ = speed;
}

void PtyPeer::QueueReply(Reply reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
}

void PtyPeer::SetResponder(std::function<Reply(const Bytes&)> responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

void PtyPeer::Send(const Bytes& bytes) {
    WriteAll(bytes);
}

std::vector<Bytes> PtyPeer::Frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

bool PtyPeer::WaitForFrames(size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return framesChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return frames_.size() >= count; });
}

// Returns once the line is closed, and at once on a second call. A responder must not call it,
// since it would wait for its own thread.
void PtyPeer::HangUp() {
    // The peer thread closes the line itself, so no descriptor is closed under its poll().
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(hangUpFd_, &one, sizeof one);
    std::unique_lock lock(mutex_);
    framesChanged_.wait(lock, [&] { return hungUp_; });
}

void PtyPeer::CloseLine() {
    // Taking writeMutex_ first lets a write in progress finish before the close. It also matches
    // WriteAll, which holds it while IsHungUp takes mutex_; the other order could deadlock.
    std::lock_guard writeLock(writeMutex_);
    std::lock_guard lock(mutex_);
    if (hungUp_) return;
    hungUp_ = true;
    ::close(slaveKeep_);
    ::close(master_);
    framesChanged_.notify_all();
}

bool PtyPeer::IsHungUp() const {
    std::lock_guard lock(mutex_);
    return hungUp_;
}

void PtyPeer::WriteAll(const Bytes& bytes) {
    std::lock_guard writeLock(writeMutex_);
    if (IsHungUp()) return;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

void PtyPeer::Run() {
    uint8_t buffer[4096];
    bool open = true;
    for (;;) {
        // poll skips a negative descriptor, so after a hang-up the loop waits on the two events
        // alone.
        pollfd fds[3] = {
            {open ? master_ : -1, POLLIN, 0}, {stopFd_, POLLIN, 0}, {hangUpFd_, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (fds[2].revents) {
            uint64_t count;
            [[maybe_unused]] ssize_t r = ::read(hangUpFd_, &count, sizeof count);
            CloseLine();
            open = false;
            continue;
        }
        if (!(fds[0].revents & POLLIN)) continue;
        // One read makes one frame, whatever its check byte: a command that arrives in two bursts
        // counts as two frames and can use up two replies.
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            open = false;  // cannot happen while slaveKeep_ is open; stay quiet
            continue;
        }
        Bytes frame(buffer, buffer + n);
        Reply reply;
        int answerSpeed;
        std::function<Reply(const Bytes&)> responder;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the speed check, so Frames() also shows what came at the wrong
            // speed, while queued replies stay for a later frame.
            frames_.push_back(frame);
            framesChanged_.notify_all();
            answerSpeed = answerSpeed_;
        }
        if (answerSpeed != 0 && LineSpeed() != answerSpeed) continue;
        {
            std::lock_guard lock(mutex_);
            if (!replies_.empty()) {
                reply = std::move(replies_.front());
                replies_.pop_front();
            } else {
                responder = responder_;
            }
        }
        // Called with no lock held, so a responder can itself call QueueReply or Frames.
        if (responder) reply = responder(frame);
        for (const auto& part : reply) {
            if (part.pauseBeforeMs > 0) {
                // A scripted silence on the line; the stop request cuts it short.
                pollfd stop{stopFd_, POLLIN, 0};
                // A result above 0 means stop, and 0 means the pause is over. The hang-up event is
                // not watched here, so HangUp() waits until this reply is done.
                if (::poll(&stop, 1, part.pauseBeforeMs) > 0) return;
            }
            WriteAll(part.bytes);
        }
    }
}

}  // namespace orbidex::test
