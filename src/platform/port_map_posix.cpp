/*
 * Builds the list of printer ports from two places: the serial devices under the tty class folder
 * and the symlinks in a per-user announcement folder. ScanDevices filters and sorts the hardware,
 * appends the live links and then numbers the whole list COM1, COM2 and so on. AnnouncePort
 * creates such a link and returns its path, which the caller keeps and hands to
 * WithdrawAnnouncement. Both sides find each other through AnnouncementFolder, so they must run as
 * the same user with the same XDG_RUNTIME_DIR.
 */
#include "platform/port_map.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/system_error.h"

namespace orbidex {
namespace fs = std::filesystem;
namespace {

// For "\t12\n", b is 1 and e is 2, giving "12". Blank text must be caught before substr, which
// throws when its start is npos.
std::string Trim(std::string s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    size_t e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A missing or unreadable file gives the same empty string as a blank one; HasUart and
// UsbDescription rely on that to detect an absent attribute.
std::string ReadLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    if (in) std::getline(in, line);
    return Trim(line);
}

// The family value doubles as the sort rank, so built-in ports come before USB ones.
struct Candidate {
    int family;  // 0 ttyS, 1 ttyUSB, 2 ttyACM
    long number;
    std::string node;
    std::string description;
};

// Splits "ttyUSB12" into family 1 and number 12. The outputs are written only on success.
bool ParseNode(const std::string& node, int* family, long* number) {
    static const char* kPrefixes[] = {"ttyS", "ttyUSB", "ttyACM"};
    for (int f = 0; f < 3; ++f) {
        size_t n = std::strlen(kPrefixes[f]);
        // A bare prefix such as "ttyS" has no number and is no port.
        if (node.compare(0, n, kPrefixes[f]) != 0 || node.size() == n) continue;
        std::string digits = node.substr(n);
        // "ttySAC0" passes the ttyS prefix but leaves "AC0", so it is rejected here.
        if (!std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
        *family = f;
        *number = std::strtol(digits.c_str(), nullptr, 10);
        return true;
    }
    return false;
}

// A ttyS entry is real when it has a UART (type != 0, PORT_UNKNOWN); without a type file,
// when its device is not a bare platform placeholder.
bool HasUart(const fs::path& entry) {
    std::string type = ReadLine(entry / "type");
    if (!type.empty()) return type != "0";
    std::error_code ec;
    // canonical resolves the symlink, so the last part of the result is the subsystem's real name;
    // if it cannot be resolved, the entry counts as having no UART.
    fs::path subsystem = fs::canonical(entry / "device" / "subsystem", ec);
    return !ec && subsystem.filename() != "platform";
}

// Vendor, product and name of the USB device above a ttyUSB/ttyACM entry.
std::string UsbDescription(const fs::path& entry) {
    std::error_code ec;
    fs::path dir = fs::canonical(entry / "device", ec);
    if (ec) return "USB";
    // The device link may lead to an interface or port folder below the USB device itself, so the
    // search climbs until a folder has idVendor. The limit of six folders and the root check end
    // the climb when none has it.
    for (int depth = 0; depth < 6 && !dir.empty() && dir != dir.root_path();
         ++depth, dir = dir.parent_path()) {
        if (!fs::exists(dir / "idVendor", ec)) continue;
        // With idVendor 1234, idProduct 5678 and product "Adapter" the text is "USB 1234:5678
        // Adapter".
        std::string text = "USB " + ReadLine(dir / "idVendor") + ":" + ReadLine(dir / "idProduct");
        std::string product = ReadLine(dir / "product");
        if (!product.empty()) text += " " + product;
        return text;
    }
    return "USB";
}

}  // namespace

std::vector<PortMapEntry> ScanDevices(const std::string& sysClassTty,
                                      const std::string& announcementFolder) {
    std::vector<Candidate> found;
    std::error_code ec;
    // The error_code forms do not throw: a folder that is missing or cannot be read just ends the
    // loop, and the ports found so far are kept.
    for (fs::directory_iterator it(sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
        std::string node = it->path().filename().string();
        int family = 0;
        long number = 0;
        if (!ParseNode(node, &family, &number)) continue;
        std::error_code linkEc;
        if (!fs::exists(it->path() / "device", linkEc)) continue;  // virtual, no hardware
        if (family == 0 && !HasUart(it->path())) continue;
        std::string description = family == 0 ? "porta serial" : UsbDescription(it->path());
        found.push_back({family, number, node, description});
    }
    // Comparing numbers rather than names keeps ttyUSB2 ahead of ttyUSB10.
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return a.family != b.family ? a.family < b.family : a.number < b.number;
    });

    std::vector<PortMapEntry> entries;
    for (const auto& c : found) entries.push_back({"", "/dev/" + c.node, c.description});

    // Virtual printers: one symlink each; a dangling link is a printer that is gone.
    std::vector<std::string> links;
    for (fs::directory_iterator it(announcementFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code e;
        // is_symlink looks at the link itself and exists follows it, so ordinary files in the
        // folder are skipped too.
        if (!it->is_symlink(e) || !fs::exists(it->path(), e)) continue;
        links.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting keeps the numbering below the same between scans of
    // the same links.
    std::sort(links.begin(), links.end());
    for (const auto& l : links)
        entries.push_back(
            {"", (fs::path(announcementFolder) / l).string(), "impressora virtual " + l});

    // Names are positions, not properties of a device: ttyS0, ttyUSB0 and one virtual printer
    // become COM1, COM2 and COM3, and without ttyS0 the other two move down by one.
    for (size_t i = 0; i < entries.size(); ++i) entries[i].name = "COM" + std::to_string(i + 1);
    return entries;
}

std::string NoPortsHint() {
    return "inicie o orbidex-vprinter, ligue a impressora ou defina ORBIDEX_PORTS";
}

bool IsDevicePath(const std::string& name) {
    return !name.empty() && name[0] == '/';
}

std::optional<std::string> SystemDeviceOf(const std::string&) {
    return std::nullopt;  // only the map knows the devices
}

std::vector<PortMapEntry> SystemPortMap() {
    return ScanDevices("/sys/class/tty", AnnouncementFolder());
}

// For user 1000 without a runtime folder this gives "/tmp/orbidex-1000/ports/". A variable that is
// set but empty counts as unset.
std::string AnnouncementFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/orbidex/ports/";
    return "/tmp/orbidex-" + std::to_string(::getuid()) + "/ports/";
}

// Returns the path of the link, or an empty string with the reason in `error` when that is given.
std::string AnnouncePort(const std::string& name, const std::string& device, std::string* error) {
    fs::path folder = AnnouncementFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Only the owner may announce ports to its own session.
    if (ec || ::chmod(folder.c_str(), 0700) != 0) {
        if (error) *error = folder.string() + ": " + SystemErrorText(ec ? ec.value() : errno);
        return {};
    }
    fs::path link = folder / name;
    fs::path temp = folder / ("." + name + ".tmp");
    // A temporary link left by an interrupted run would make create_symlink fail.
    fs::remove(temp, ec);
    fs::create_symlink(device, temp, ec);
    // Renaming replaces an older link of the same name in one step, so a scan never finds the name
    // missing in between.
    if (!ec) fs::rename(temp, link, ec);
    if (ec) {
        const int err = ec.value();  // before the clean-up overwrites it
        fs::remove(temp, ec);
        if (error) *error = link.string() + ": " + SystemErrorText(err);
        return {};
    }
    return link.string();
}

// Removes the link and not the device it points to. The empty path of a failed AnnouncePort is
// accepted and does nothing.
void WithdrawAnnouncement(const std::string& path) {
    std::error_code ec;
    if (!path.empty()) fs::remove(path, ec);
}

}  // namespace orbidex
