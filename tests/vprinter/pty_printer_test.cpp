/*
 * Exercises the virtual printer through its pseudo-terminal, as a program on a serial line would
 * meet it. Each test starts a printer, opens the device path it reports and exchanges raw frames
 * with it, checking line speed, pacing, switching off and on, and the symbolic links that announce
 * the device. The printer works alongside the test, so replies are read against a deadline and
 * state changes are waited for. A client has to match the printer's current speed to get an
 * answer, and has to ask for the device path again after the printer was switched off.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/serial_port.h"
#include "support/frames.h"
#include "support/virtual_printer.h"
#include "support/wait_until.h"

using namespace orbidex;
using namespace orbidex::vprinter;
using orbidex::test::FsFrame;

namespace {

// The other side of the line, kept to plain termios so a test can wait with a deadline.
class LineClient {
  public:
    LineClient(const std::string& device, int speed) {
        // Non-blocking, so that Read can keep its deadline; O_NOCTTY keeps the line from becoming
        // the test's controlling terminal.
        fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0) SetSpeed(speed);
    }
    ~LineClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool IsOpen() const { return fd_ >= 0; }
    // Raw mode turns off echo and line editing, so bytes pass unchanged. The new speed applies at
    // once, without waiting for pending output.
    void SetSpeed(int speed) {
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, SpeedConstant(speed));
        ::cfsetospeed(&tio, SpeedConstant(speed));
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    void Write(const std::string& bytes) {
        // A failed ASSERT leaves only this function, which must return void for it to compile; the
        // calling test goes on.
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until `expected` bytes came or `timeoutMs` passed; `hungUp` tells whether the
    // line went away.
    std::string Read(size_t expected, int timeoutMs, bool* hungUp = nullptr) {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < expected) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            // A timeout or an interrupted wait goes back to the deadline check. A hang-up wakes
            // poll without being asked for, and the read below then reports it.
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buffer[4096];
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                // Takes whatever has arrived, so the result can be longer than expected; a caller
                // comparing the whole string notices surplus bytes.
                out.append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // End of file or a real error ends the wait early; bytes already received are
                // still returned.
                if (hungUp) *hungUp = true;
                break;
            }
        }
        return out;
    }

  private:
    int fd_ = -1;
};

}  // namespace

TEST(PtyPrinter, AnswersOnlyAtItsOwnSpeed) {
    test::VirtualPrinter printer;
    LineClient line(printer.Device(), 19200);
    ASSERT_TRUE(line.IsOpen());
    line.Write(FsFrame('R', 200, "082"));
    EXPECT_EQ(line.Read(11, 300), "");  // wrong speed: silence
    line.SetSpeed(9600);
    line.Write(FsFrame('R', 200, "082"));
    // Five characters of reply header and the six-digit register.
    EXPECT_EQ(line.Read(11, 5000), ":0000010061");
}

TEST(PtyPrinter, SpeedChangeMovesTheLine) {
    test::VirtualPrinter printer;
    LineClient line(printer.Device(), 9600);
    line.Write(FsFrame('C', 213, "80000"));
    // The answer still comes at the old speed. Its last byte, 0xD5, is the command number 213.
    EXPECT_EQ(line.Read(9, 5000), std::string(":00000\x30\x30\xD5"));
    // The client may change speed only once the printer has; a frame sent earlier would meet a
    // mismatched line and get no answer.
    ASSERT_TRUE(test::WaitUntil([&] { return printer.StateCopy().speed == 115200; }));
    line.SetSpeed(115200);
    line.Write(FsFrame('R', 200, "107"));
    EXPECT_EQ(line.Read(8, 5000), ":0000001");
}

TEST(PtyPrinter, PacedRepliesArriveWhole) {
    PtyOptions options = test::VirtualPrinter::NoPacing();
    options.pacing = true;
    test::VirtualPrinter printer({}, options);
    LineClient line(printer.Device(), 9600);
    line.Write(FsFrame('R', 200, "078"));
    EXPECT_EQ(line.Read(26, 5000), ":0000VP0100610000000000001");
}

TEST(PtyPrinter, SwitchingOffRemovesTheDeviceAndOnBringsANewOne) {
    test::VirtualPrinter printer;
    // Kept as a copy because Device() is empty once the printer is off.
    const std::string device = printer.Device();
    {
        LineClient line(device, 9600);
        printer.SwitchOff();
        bool hungUp = false;
        // No byte is expected; the read waits for the line to go away.
        line.Read(1, 2000, &hungUp);
        EXPECT_TRUE(hungUp);
    }
    EXPECT_EQ(printer.Device(), "");
    struct stat st {};
    // The device node may disappear slightly later than the switch-off, so its removal is polled
    // for.
    EXPECT_TRUE(test::WaitUntil([&] { return ::stat(device.c_str(), &st) != 0; }));

    printer.SwitchOn();
    LineClient line(printer.Device(), 9600);
    ASSERT_TRUE(line.IsOpen());
    line.Write(FsFrame('R', 200, "107"));
    EXPECT_EQ(line.Read(8, 5000), ":0000001");
}

TEST(PtyPrinter, AnnouncesItselfAndWithdrawsOnStop) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path runtime =
        fs::path(::testing::TempDir()) / ("vp-runtime-" + std::to_string(getpid()));
    fs::create_directories(runtime);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer only
    // tells whether the variable was set.
    std::string savedValue = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    PtyOptions options;
    options.pacing = false;
    options.announceName = "vp-test";
    options.linkPath = (runtime / "printer-link").string();
    std::string announced;
    {
        test::VirtualPrinter printer({}, options);
        announced = printer.Pty().AnnouncedPath();
        ASSERT_FALSE(announced.empty());
        EXPECT_EQ(fs::read_symlink(announced).string(), printer.Device());
        EXPECT_EQ(fs::read_symlink(options.linkPath).string(), printer.Device());
        // Switching on brings a new device, so both links have to be moved to it.
        printer.SwitchOff();
        printer.SwitchOn();
        EXPECT_EQ(fs::read_symlink(announced).string(), printer.Device());
        EXPECT_EQ(fs::read_symlink(options.linkPath).string(), printer.Device());
    }
    // The printer is destroyed by now. is_symlink looks at the link itself, so one left dangling
    // would be caught too.
    EXPECT_FALSE(fs::is_symlink(announced));
    EXPECT_FALSE(fs::is_symlink(options.linkPath));

    // A variable that was unset is removed again, not left behind as an empty one.
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(runtime);
}
