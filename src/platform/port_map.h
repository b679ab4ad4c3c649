#pragma once
// The port map: the only place that turns COM names into device paths.
//   1. ORBIDEX_PORTS="COM1=/dev/ttyUSB0;COM2=/dev/pts/4" when set;
//   2. otherwise, on Linux, the real serial devices of /sys/class/tty (ttyS with a UART,
//      ttyUSB, ttyACM, each in number order) followed by the virtual printers announced as
//      symlinks in AnnouncementFolder(), in name order; they become COM1, COM2, ...
//      On Windows, the COM ports the system lists under HARDWARE\DEVICEMAP\SERIALCOMM, by their
//      own names, each on its device \\.\COMn.
#include <optional>
#include <string>
#include <vector>

namespace orbidex {

struct PortMapEntry {
    std::string name;         // "COM1"
    std::string device;       // "/dev/ttyUSB0"
    std::string description;  // "USB 0403:6001 FT232R USB UART", "impressora virtual vp-1234"
};

// The current map (read afresh on every call: adapters come and go).
std::vector<PortMapEntry> PortMap();

// The device of a COM name; a name that is itself a path ("/dev/...", "\\.\COM5") is taken
// as it is. On Windows a COM name missing from the map is still its own device \\.\COMn.
std::optional<std::string> PortDevice(const std::string& name);

// The system's part of the map (used when ORBIDEX_PORTS is not set).
std::vector<PortMapEntry> SystemPortMap();
// A device path rather than a COM name.
bool IsDevicePath(const std::string& name);
// The device the system itself gives an (upper-case) COM name outside the map, if any.
std::optional<std::string> SystemDeviceOf(const std::string& name);

#ifndef _WIN32  // virtual printers run on Linux pseudo-terminals

// Where running virtual printers announce themselves: $XDG_RUNTIME_DIR/orbidex/ports/ or
// /tmp/orbidex-$UID/ports/ (with a trailing '/'; not created).
std::string AnnouncementFolder();

// Creates the folder (mode 0700) and the symlink `name` -> `device` in it, replacing an older
// one atomically. Returns the symlink's path, or empty with `error` set.
std::string AnnouncePort(const std::string& name, const std::string& device,
                         std::string* error = nullptr);
// Removes an announcement made by AnnouncePort (its returned path).
void WithdrawAnnouncement(const std::string& path);

// Lists a sysfs-like tree (`sysClassTty` is normally "/sys/class/tty") and an announcement
// folder (exposed for tests).
std::vector<PortMapEntry> ScanDevices(const std::string& sysClassTty,
                                      const std::string& announcementFolder);
#endif

// What to do when no port is found, in the system's own terms ("ligue a impressora ou defina
// ORBIDEX_PORTS"; on Linux also: start a virtual printer).
std::string NoPortsHint();

// Parses ORBIDEX_PORTS text.
std::vector<PortMapEntry> ParsePortMapping(const std::string& mapping);

}  // namespace orbidex
