/*
 * Runs a printer engine behind a pseudoterminal, so that another program can open it like a serial
 * port. A worker thread in Run moves bytes both ways: it takes output from the engine at the pace
 * of the line, and feeds it input that arrives at the matching speed. The public methods and the
 * worker share the engine, the descriptors and the buffers under mutex_, which the worker releases
 * while it waits in poll. A method that changes what the worker waits for calls Poke afterwards. A
 * negative master_ means the printer is switched off.
 */
#include "vprinter/pty_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/port_map.h"
#include "platform/serial_port.h"
#include "platform/system_error.h"

namespace orbidex::vprinter {

namespace {

// The rates SpeedOfConstant can recognise; a line set to another one is reported as speed 0.
constexpr int kRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};

// Pacing never lets more than this much line time pile up while the printer is quiet.
constexpr double kCreditMs = 5.0;

// Numbers the printers of one process, so that their default names differ: process 4321 gets
// vp-4321-1, then vp-4321-2.
std::atomic<int> gInstance{0};

// symlink() refuses an existing path, so the link is made under a temporary name and renamed into
// place. rename() replaces the old link in one step, and a program opening the path meanwhile
// finds either the old target or the new one.
bool ReplaceSymlink(const std::string& target, const std::string& path, std::string* error) {
    std::string temp = path + ".new." + std::to_string(getpid());
    ::unlink(temp.c_str());
    if (::symlink(target.c_str(), temp.c_str()) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        // The message is built before the cleanup below, whose unlink could change errno.
        if (error) *error = path + ": " + SystemErrorText(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Uses lstat to look at the link and not at its target, so a dangling link is removed too, while a
// regular file or device at that path is left alone.
void RemoveSymlink(const std::string& path) {
    struct stat st {};
    if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ::unlink(path.c_str());
}

}  // namespace

// Turns a termios speed constant back into bits per second by trying each known rate; 0 means no
// match.
int SpeedOfConstant(unsigned constant) {
    for (int rate : kRates)
        if (SpeedConstant(rate) == constant) return rate;
    return 0;
}

PtyPrinter::PtyPrinter(PrinterState initial, PtyOptions options, std::unique_ptr<Clock> clock)
    : options_(std::move(options)),
      clock_(clock ? std::move(clock) : std::make_unique<SystemClock>()) {
    // Created in the body, once clock_ is set, because the engine is given *clock_.
    engine_ = std::make_unique<Engine>(*clock_, std::move(initial));
    if (options_.announceName.empty())
        options_.announceName =
            "vp-" + std::to_string(getpid()) + "-" + std::to_string(++gInstance);
    // A constructor has no error result here, so a failure stays as a negative descriptor that
    // Start reports. Non-blocking, so neither Poke nor the worker can stall on it.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// The worker polls wakeFd_, so it has to be joined by Stop before the descriptor is closed.
PtyPrinter::~PtyPrinter() {
    Stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Does nothing and succeeds when already running. The new thread first waits for mutex_, so it
// sees the state only after Start has finished setting it.
bool PtyPrinter::Start(std::string* error) {
    std::lock_guard lock(mutex_);
    if (running_) return true;
    if (wakeFd_ < 0) {
        if (error) *error = std::string("eventfd: ") + SystemErrorText(errno);
        return false;
    }
    if (!OpenPty(error)) return false;
    Announce();
    running_ = true;
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void PtyPrinter::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        stopping_ = true;
    }
    // Ends a poll that may have no timeout, so the worker comes round to see stopping_. The join
    // must happen without mutex_, which the worker needs for that check.
    Poke();
    thread_.join();
    std::lock_guard lock(mutex_);
    running_ = false;
    ClosePty();
    if (!announced_.empty()) WithdrawAnnouncement(announced_);
    announced_.clear();
    RemoveSymlink(options_.linkPath);
}

std::string PtyPrinter::Device() const {
    std::lock_guard lock(mutex_);
    return device_;
}

std::string PtyPrinter::AnnouncedPath() const {
    std::lock_guard lock(mutex_);
    return announced_;
}

// The worker may still be polling the closed descriptor; the poke makes it start over with master_
// at -1 and wait without a timeout.
void PtyPrinter::SwitchOff() {
    {
        std::lock_guard lock(mutex_);
        engine_->PowerOff();
        ClosePty();
    }
    Poke();
}

// Succeeds at once when already on. The engine is powered on only after a pseudoterminal has been
// opened, and the announcement is repeated because the new device may have another name.
bool PtyPrinter::SwitchOn(std::string* error) {
    {
        std::lock_guard lock(mutex_);
        if (master_ >= 0) return true;
        if (!OpenPty(error)) return false;
        engine_->PowerOn();
        Announce();
    }
    Poke();
    return true;
}

bool PtyPrinter::IsOn() const {
    std::lock_guard lock(mutex_);
    return master_ >= 0;
}

// Returns 0 when switched off, when the settings cannot be read, or for a rate outside kRates.
int PtyPrinter::OtherSideSpeed() const {
    std::lock_guard lock(mutex_);
    if (master_ < 0) return 0;
    termios tio{};
    // On a pty master, tcgetattr reports the settings the slave side made.
    if (::tcgetattr(master_, &tio) != 0) return 0;
    return SpeedOfConstant(::cfgetospeed(&tio));
}

// Called with mutex_ held. The members change only after both ends are open, so a failure leaves
// the printer switched off. The ends are non-blocking because the worker reads and writes while
// holding the mutex.
bool PtyPrinter::OpenPty(std::string* error) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    char name[128];
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0) {
        if (error) *error = "pseudoterminal: " + SystemErrorText(errno);
        if (master >= 0) ::close(master);
        return false;
    }
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slave < 0) {
        if (error) *error = std::string(name) + ": " + SystemErrorText(errno);
        ::close(master);
        return false;
    }
    // Raw, so nothing is echoed back before the other side configures the line, and at the
    // printer's own speed for a terminal program that keeps what it finds.
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    if (unsigned c = SpeedConstant(engine_->LineSpeed())) {
        ::cfsetispeed(&tio, c);
        ::cfsetospeed(&tio, c);
    }
    ::tcsetattr(slave, TCSANOW, &tio);
    master_ = master;
    // Keeping a slave descriptor open holds the line up while no other program has it open; on
    // Linux the master would otherwise fail with EIO after the last slave closes.
    slaveKeep_ = slave;
    struct stat info {};
    slaveId_ = ::fstat(slave, &info) == 0 ? static_cast<uint64_t>(info.st_rdev) : 0;
    // Device numbers are reused, so the counts at opening are kept and later ones are taken
    // relative to them. With a baseline of 500 written bytes, a later 540 means 40 on this line.
    baseline_ = SerialPort::CountsFor(slaveId_);
    readCount_ = writtenCount_ = 0;
    device_ = name;
    unsent_.clear();
    return true;
}

// Called with mutex_ held. Output not yet delivered is dropped, and a second call does no harm, as
// when Stop follows SwitchOff.
void PtyPrinter::ClosePty() {
    held_.clear();
    if (master_ >= 0) ::close(master_);
    if (slaveKeep_ >= 0) ::close(slaveKeep_);
    master_ = slaveKeep_ = -1;
    device_.clear();
    unsent_.clear();
}

// Failures go to stderr and do not stop the printer, which can still be reached through the path
// Device() returns.
void PtyPrinter::Announce() {
    if (options_.announce) {
        std::string error;
        std::string path = AnnouncePort(options_.announceName, device_, &error);
        if (path.empty())
            std::fprintf(stderr, "orbidex-vprinter: %s\n", error.c_str());
        else
            announced_ = path;
    }
    if (!options_.linkPath.empty()) {
        std::string error;
        if (!ReplaceSymlink(device_, options_.linkPath, &error))
            std::fprintf(stderr, "orbidex-vprinter: %s\n", error.c_str());
    }
}

// Reports busy while bytes are in transit, otherwise the next moment something is due. If the
// other side wrote 40 bytes and readCount_ is 30, 10 are still on their way.
Activity PtyPrinter::ClockActivity() const {
    std::lock_guard lock(mutex_);
    Activity a;
    if (master_ < 0) return a;  // switched off: nothing happens until it is switched on
    // Bytes on their way: from the other side and not read here yet, or written here and not
    // yet taken by the other side while it has the line open.
    const LineCounts other = SerialPort::CountsFor(slaveId_);
    const uint64_t otherWrote = other.written - baseline_.written;
    const uint64_t otherRead = other.read - baseline_.read;
    int queued = 0;
    // Written bytes count as in transit only while the other side has the line open, since
    // otherwise nobody would take them. FIONREAD asks the kernel directly for input waiting here.
    if (otherWrote > readCount_ || (other.open > 0 && writtenCount_ > otherRead) ||
        (::ioctl(master_, FIONREAD, &queued) == 0 && queued > 0)) {
        a.busy = true;
        return a;
    }
    a.nextWakeMs = engine_->NextWakeMs();
    const uint32_t holdMs = engine_->GetFaults().adapterHoldMs;
    if (!held_.empty() && holdMs > 0) {
        const uint64_t release = heldSinceMs_ + holdMs;
        // The earlier event wins: bytes held since 1000 with a 16 ms hold are due at 1016, ahead
        // of an engine event at 1500.
        if (!a.nextWakeMs || release < *a.nextWakeMs) a.nextWakeMs = release;
    }
    return a;
}

// The eventfd keeps its count until it is read, so a poke sent before the worker reaches poll
// still wakes it, and several pokes merge into one wake.
void PtyPrinter::Poke() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// Each round services the engine, writes what may go out and works out a timeout under the lock,
// polls without it, then locks again to read input.
void PtyPrinter::Run() {
    uint8_t buffer[4096];
    for (;;) {
        int timeoutMs = -1;
        short events = POLLIN;
        int master;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            engine_->Service();
            if (engine_->TakePowerOffRequest()) ClosePty();
            // Copied because poll runs without the lock, while another thread may change master_.
            master = master_;
            const uint64_t now = orbidex::TickMs();
            const Faults& faults = engine_->GetFaults();
            int adapterWaitMs = -1;
            // A byte takes ten bits on the line, so 9600 gives 0.96 bytes per millisecond.
            const double bytesPerMs = engine_->LineSpeed() / 10.0 / 1000.0;
            if (master_ >= 0) {
                if (options_.pacing) {
                    credit_ += static_cast<double>(now - lastCreditMs_) * bytesPerMs;
                    // Limits the burst after a quiet spell: 4.8 bytes at 9600. At 1200 the limit
                    // would be 0.6, so the floor of 1.0 is what lets a whole byte go out at all.
                    credit_ = std::min(credit_, std::max(1.0, bytesPerMs * kCreditMs));
                }
                lastCreditMs_ = now;
                for (;;) {
                    if (unsent_.empty() && faults.adapterHoldMs > 0) {
                        // The adapter takes what the printer sends at the line's pace and
                        // hands it on in bursts.
                        size_t allowance =
                            options_.pacing ? static_cast<size_t>(credit_) : sizeof buffer;
                        // The hold time starts with the first byte collected, so it is reset for
                        // as long as nothing is held.
                        if (held_.empty()) heldSinceMs_ = now;
                        size_t took = allowance ? engine_->TakeOutput(held_, allowance) : 0;
                        if (options_.pacing) credit_ -= static_cast<double>(took);
                        if (held_.empty()) break;
                        if (now - heldSinceMs_ < faults.adapterHoldMs) {
                            adapterWaitMs =
                                static_cast<int>(faults.adapterHoldMs - (now - heldSinceMs_));
                            break;
                        }
                        // A packet size of 0 releases everything. With 100 bytes held and packets
                        // of 62, 62 go now and 38 after another hold.
                        size_t n = faults.adapterPacketBytes
                                       ? std::min(faults.adapterPacketBytes, held_.size())
                                       : held_.size();
                        unsent_ = held_.substr(0, n);
                        held_.erase(0, n);
                        heldSinceMs_ = now;
                        // Written outside the pacing: the bytes were paid for when taken.
                        while (!unsent_.empty()) {
                            ssize_t w = ::write(master_, unsent_.data(), unsent_.size());
                            if (w <= 0) break;
                            writtenCount_ += static_cast<uint64_t>(w);
                            unsent_.erase(0, static_cast<size_t>(w));
                        }
                        if (!unsent_.empty()) break;
                        if (!held_.empty()) {
                            adapterWaitMs = static_cast<int>(faults.adapterHoldMs);
                            break;
                        }
                        continue;
                    }
                    if (unsent_.empty()) {
                        size_t allowance =
                            options_.pacing ? static_cast<size_t>(credit_) : sizeof buffer;
                        // The cast drops the fraction, so a credit of 4.8 allows 4 bytes and one
                        // below 1.0 allows none.
                        if (allowance == 0 || engine_->TakeOutput(unsent_, allowance) == 0) break;
                    }
                    ssize_t n = ::write(master_, unsent_.data(), unsent_.size());
                    if (n <= 0) break;  // pty full (EAGAIN): wait until it drains
                    writtenCount_ += static_cast<uint64_t>(n);
                    unsent_.erase(0, static_cast<size_t>(n));
                    // Charges what was written, not what was taken; the rest stays in unsent_ and
                    // is charged when it goes out.
                    if (options_.pacing) credit_ -= static_cast<double>(n);
                }
            }
            // When to look again: a pending write, the pacing of due output, or the engine's
            // own next event (a quiet gap ending, a pause running out).
            auto wake = engine_->NextWakeMs();
            const uint64_t engineNow = engine_->NowMs();
            if (master_ >= 0 && !unsent_.empty()) {
                // Sleeps until a whole byte has been earned: at 1200, a credit of 0.3 lacks 0.7,
                // which at 0.12 per millisecond rounds up to 6 ms.
                if (options_.pacing && credit_ < 1.0)
                    timeoutMs =
                        std::max(1, static_cast<int>(std::ceil((1.0 - credit_) / bytesPerMs)));
                else
                    events |= POLLOUT;  // the other side is not reading
            } else if (wake) {
                timeoutMs = *wake > engineNow ? static_cast<int>(*wake - engineNow) : 0;
                // The event is due but its output may be waiting for credit; a wait of at least 1
                // ms keeps the loop from spinning.
                if (timeoutMs == 0 && options_.pacing && master_ >= 0)
                    timeoutMs =
                        std::max(1, static_cast<int>(std::ceil((1.0 - credit_) / bytesPerMs)));
                if (master_ < 0) timeoutMs = -1;  // switched off: wait for a poke
            }
            if (master_ >= 0 && adapterWaitMs >= 0 && unsent_.empty())
                timeoutMs = timeoutMs < 0 ? adapterWaitMs : std::min(timeoutMs, adapterWaitMs);
        }
        // poll ignores a negative descriptor, so while switched off only the wake descriptor
        // counts.
        pollfd fds[2] = {{master, events, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            // Resets the count to zero; left unread, it would make every later poll return at
            // once.
            [[maybe_unused]] ssize_t r = ::read(wakeFd_, &count, sizeof count);
        }
        if (master < 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        std::lock_guard lock(mutex_);
        if (master_ != master) continue;  // switched off (and maybe on) meanwhile
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        // Counted even if the bytes are discarded below for a wrong speed, or ClockActivity would
        // see them as in transit for good.
        if (n > 0) readCount_ += static_cast<uint64_t>(n);
        if (n <= 0) {
            // Only possible if the line failed under us; avoid spinning on it.
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                engine_->PowerOff();
                ClosePty();
            }
            continue;
        }
        termios tio{};
        // An unreadable or unknown speed becomes 0, which does not match a working line speed, so
        // the input is dropped.
        int otherSpeed = ::tcgetattr(master_, &tio) == 0 ? SpeedOfConstant(::cfgetospeed(&tio)) : 0;
        // At another speed the printer's UART would see noise, so it answers nothing.
        if (otherSpeed == engine_->LineSpeed()) engine_->Feed(buffer, static_cast<size_t>(n));
    }
}

}  // namespace orbidex::vprinter
