/*
 * Checks how COM names are tied to Linux serial devices: from a name=device list, from a scan of a
 * sysfs-like tree plus a folder of announced virtual printers, and through the environment. Trees
 * are built under the temporary folder with the process id in their name, and cleared first so
 * that leftovers cannot count. The environment variables are process-wide, so a test that sets one
 * unsets it before it ends.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/port_map.h"

using namespace orbidex;
namespace fs = std::filesystem;

namespace {

// Creates the parent folders, so callers can name a nested path at once. The added newline
// imitates a sysfs attribute; the scan has to strip it, as the expected USB description shows.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

}  // namespace

TEST(PortMap, EnvironmentSpec) {
    // Names are trimmed and upper-cased. Of the five pieces, the empty one, "bad" (no "=") and
    // "COM3=" (no device) are dropped, which leaves two.
    auto entries = ParsePortMapping(" com1=/dev/ttyUSB0; COM2=/dev/pts/4;;bad;COM3=");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "COM1");
    EXPECT_EQ(entries[0].device, "/dev/ttyUSB0");
    EXPECT_EQ(entries[1].name, "COM2");
    EXPECT_EQ(entries[1].device, "/dev/pts/4");
}

TEST(PortMap, RealDevicesInStableOrderThenVirtualPrinters) {
    fs::path root = fs::temp_directory_path() / ("orbidex-portmap-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::path tty = root / "class/tty";
    fs::path devices = root / "devices";
    // Makes a tty entry whose "device" link leads to the given folder. An empty path leaves the
    // link out, which stands for a tty without hardware.
    auto node = [&](const std::string& name, const fs::path& device) {
        fs::create_directories(tty / name);
        if (!device.empty()) {
            fs::create_directories(device);
            fs::create_directory_symlink(device, tty / name / "device");
        }
    };
    node("ttyS0", devices / "pnp0");
    Write(tty / "ttyS0/type", "4");
    node("ttyS1", devices / "serial8250");
    Write(tty / "ttyS1/type", "0");  // placeholder without a UART
    node("ttyS2", devices / "plat");
    fs::create_directories(root / "bus/platform");
    fs::create_directory_symlink(root / "bus/platform", devices / "plat/subsystem");
    // The identification files sit two levels above the tty's own device folder, so the scan must
    // climb from there to find them.
    fs::path usb = devices / "usb1/1-1";
    Write(usb / "idVendor", "0403");
    Write(usb / "idProduct", "6001");
    Write(usb / "product", "FT232R USB UART");
    node("ttyUSB10", usb / "1-1:1.0/ttyUSB10");
    node("ttyUSB2", usb / "1-1:1.1/ttyUSB2");
    node("ttyACM0", devices / "acm");
    node("ttyUSB3", "");  // no hardware behind it
    node("tty5", devices / "vc");

    fs::path ports = root / "ports";
    fs::create_directories(ports);
    Write(root / "pts-a", "");
    fs::create_symlink(root / "pts-a", ports / "vp-b");
    fs::create_symlink(root / "pts-a", ports / "vp-a");
    fs::create_symlink(root / "gone", ports / "vp-c");  // a printer that has stopped

    // Six of the eleven candidates remain, numbered without gaps. Serial ports come first, then
    // USB by number rather than by text (2 before 10), then ACM, then the virtual printers by
    // name.
    auto entries = ScanDevices(tty.string(), ports.string());
    std::vector<std::string> got;
    for (const auto& e : entries) got.push_back(e.name + " " + e.device);
    EXPECT_EQ(
        got, (std::vector<std::string>{"COM1 /dev/ttyS0", "COM2 /dev/ttyUSB2", "COM3 /dev/ttyUSB10",
                                       "COM4 /dev/ttyACM0", "COM5 " + (ports / "vp-a").string(),
                                       "COM6 " + (ports / "vp-b").string()}));
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[1].description, "USB 0403:6001 FT232R USB UART");
    EXPECT_EQ(entries[4].description, "impressora virtual vp-a");
    fs::remove_all(root);
}

TEST(PortMap, AnnouncementsAndPathsThroughTheMap) {
    fs::path runtime = fs::temp_directory_path() / ("orbidex-rt-" + std::to_string(::getpid()));
    fs::remove_all(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(AnnouncementFolder(), runtime.string() + "/orbidex/ports/");
    std::string link = AnnouncePort("vp-1", "/dev/null");
    EXPECT_EQ(link, runtime.string() + "/orbidex/ports/vp-1");
    EXPECT_EQ(fs::read_symlink(link), "/dev/null");
    EXPECT_EQ(fs::status(runtime / "orbidex/ports").permissions() & fs::perms::all,
              fs::perms::owner_all);
    WithdrawAnnouncement(link);
    EXPECT_FALSE(fs::is_symlink(link));
    ::unsetenv("XDG_RUNTIME_DIR");
    // The fallback carries the user id, so two users do not share one folder.
    EXPECT_EQ(AnnouncementFolder(), "/tmp/orbidex-" + std::to_string(::getuid()) + "/ports/");

    ::setenv("ORBIDEX_PORTS", "COM2=/dev/ttyUSB7", 1);
    // COM names are looked up without regard to case, an unmapped one gives nothing, and a device
    // path passes through unchanged.
    EXPECT_EQ(PortDevice("com2"), "/dev/ttyUSB7");
    EXPECT_EQ(PortDevice("COM1"), std::nullopt);
    EXPECT_EQ(PortDevice("/dev/pts/9"), "/dev/pts/9");
    ::unsetenv("ORBIDEX_PORTS");
    fs::remove_all(runtime);
}

// An announcement that cannot be made says why, in Portuguese and with the system's own reason
// (not the clean-up's).
TEST(PortMap, AnnouncementFailuresSayWhy) {
    const fs::path root =
        fs::temp_directory_path() / ("orbidex-rt-fail-" + std::to_string(::getpid()));
    fs::remove_all(root);
    Write(root / "file", "not a folder");
    Write(root / "rt/orbidex/ports/vp-1/inside", "a folder where the link goes");
    struct Case {
        fs::path runtime;
        std::string error;
    };
    // The first case fails while the folder is being made, so the message names the folder; the
    // second gets as far as the link and names that.
    const Case cases[] = {
        {root / "file",
         (root / "file/orbidex/ports/").string() + ": parte do caminho não é uma pasta"},
        {root / "rt", (root / "rt/orbidex/ports/vp-1").string() + ": é uma pasta, não um arquivo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runtime.string());
        ::setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
        std::string error;
        EXPECT_EQ(AnnouncePort("vp-1", "/dev/null", &error), "");
        EXPECT_EQ(error, c.error);
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(root);
}
