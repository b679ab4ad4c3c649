/*
 * Resolves COM names to devices, from ORBIDEX_PORTS or else from the system. PortDevice rebuilds
 * the map on each lookup, so changes show at once.
 */
#include "platform/port_map.h"

#include <algorithm>
#include <cstdlib>

namespace orbidex {
namespace {

std::string Trim(std::string s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    size_t e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

std::vector<PortMapEntry> ParsePortMapping(const std::string& mapping) {
    std::vector<PortMapEntry> entries;
    size_t start = 0;
    // A trailing ';' gives one last empty item, skipped for lacking '='. "com1 = /dev/ttyS0;x"
    // yields only COM1.
    while (start <= mapping.size()) {
        size_t end = mapping.find(';', start);
        if (end == std::string::npos) end = mapping.size();
        std::string item = Trim(mapping.substr(start, end - start));
        // Splits at the first '=', so a device path may contain others.
        size_t eq = item.find('=');
        if (eq != std::string::npos) {
            std::string name = Trim(item.substr(0, eq));
            std::string device = Trim(item.substr(eq + 1));
            std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            if (!name.empty() && !device.empty())
                entries.push_back({name, device, "ORBIDEX_PORTS"});
        }
        start = end + 1;
    }
    return entries;
}

std::vector<PortMapEntry> PortMap() {
    // An empty variable counts as unset, but a non-empty one replaces the system map even if
    // nothing in it parses.
    if (const char* mapping = std::getenv("ORBIDEX_PORTS"); mapping && *mapping)
        return ParsePortMapping(mapping);
    return SystemPortMap();
}

std::optional<std::string> PortDevice(const std::string& name) {
    if (IsDevicePath(name)) return name;
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // With duplicate names the first entry wins.
    for (const auto& e : PortMap())
        if (e.name == upper) return e.device;
    return SystemDeviceOf(upper);
}

}  // namespace orbidex
