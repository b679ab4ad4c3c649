#pragma once
// The port map: the only place that turns COM names into device paths.
//   1. ORBIDEX_PORTS="COM1=/dev/ttyUSB0;COM2=/dev/pts/4" when set;
//   2. otherwise the real serial devices of /sys/class/tty (ttyS with a UART, ttyUSB, ttyACM,
//      each in number order) followed by the virtual printers announced as symlinks in
//      AnnouncementFolder(), in name order; they become COM1, COM2, ...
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

// The device of a COM name; a name that is itself a path ("/dev/...") is taken as it is.
std::optional<std::string> PortDevice(const std::string& name);

// Where running virtual printers announce themselves: $XDG_RUNTIME_DIR/orbidex/ports/ or
// /tmp/orbidex-$UID/ports/ (with a trailing '/'; not created).
std::string AnnouncementFolder();

// Creates the folder (mode 0700) and the symlink `name` -> `device` in it, replacing an older
// one atomically. Returns the symlink's path, or empty with `error` set.
std::string AnnouncePort(const std::string& name, const std::string& device,
                         std::string* error = nullptr);
// Removes an announcement made by AnnouncePort (its returned path).
void WithdrawAnnouncement(const std::string& path);

// The parts of the map, exposed for tests: parses ORBIDEX_PORTS text; lists a sysfs-like tree
// (`sysClassTty` is normally "/sys/class/tty") and an announcement folder.
std::vector<PortMapEntry> ParsePortMapping(const std::string& mapping);
std::vector<PortMapEntry> ScanDevices(const std::string& sysClassTty,
                                      const std::string& announcementFolder);

}  // namespace orbidex
