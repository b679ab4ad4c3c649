/*
 * Lists the serial ports by merging two system sources: the SERIALCOMM registry key, which maps
 * driver names to COM names, and the descriptions Device Manager holds. FriendlyPortNames collects
 * the descriptions first; SystemPortMap then walks SERIALCOMM, taking each matching description
 * out of that map, and adds what remains as ports of their own. ComNumber decides throughout what
 * counts as a COM name. It is case-sensitive, so registry text goes through Upper before it is
 * tested or used as a key.
 */
#include "platform/port_map.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win32_util.h"

#include <devguid.h>
#include <setupapi.h>

#include <map>

namespace orbidex {
namespace {

// The number of "COMn", 0 for any other name.
int ComNumber(const std::string& name) {
    // Four to six characters admit COM1 to COM999, which also keeps atoi well within range.
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0) return 0;
    if (!std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    // Refuses COM0 and leading zeros such as COM01, so a port has just one spelling and 0 stays
    // free to mean "not a port".
    if (name[3] == '0') return 0;
    return std::atoi(name.c_str() + 3);
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), ::toupper);
    return text;
}

// A REG_SZ value's text without its terminating nulls.
std::string RegistryText(const wchar_t* data, DWORD bytes) {
    // The registry counts bytes, not characters: "COM5" stored with its null is 10 bytes, or 5
    // wide characters, and the loop below drops the null.
    std::wstring text(data, bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return win32::Utf8(text);
}

// The ports Device Manager shows, by COM name, with its name for each: "USB Serial Port (COM5)".
std::map<std::string, std::string> FriendlyPortNames() {
    std::map<std::string, std::string> names;
    HDEVINFO devices = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    // An empty map is not an error for the caller, which then describes the ports by their driver
    // names.
    if (devices == INVALID_HANDLE_VALUE) return names;
    SP_DEVINFO_DATA device{};
    // SetupAPI checks this size and refuses the structure if it is not set.
    device.cbSize = sizeof device;
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        // The device's hardware key is where its PortName value is stored.
        HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) continue;
        wchar_t portName[64] = {};
        // One character is held back, so the zeroed buffer stays terminated even if the stored
        // text has no null.
        DWORD bytes = sizeof portName - sizeof(wchar_t);
        DWORD type = 0;
        const LONG r = ::RegQueryValueExW(key, L"PortName", nullptr, &type,
                                          reinterpret_cast<BYTE*>(portName), &bytes);
        ::RegCloseKey(key);
        if (r != ERROR_SUCCESS || type != REG_SZ) continue;
        const std::string name = Upper(RegistryText(portName, bytes));
        if (ComNumber(name) == 0) continue;  // a printer port (LPT1) or another kind
        wchar_t friendly[512] = {};
        bytes = 0;
        // A device without a friendly name is left out of the map; SystemPortMap still lists it
        // under its driver's name if SERIALCOMM has it.
        if (!::SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, &type,
                                                 reinterpret_cast<BYTE*>(friendly),
                                                 sizeof friendly - sizeof(wchar_t), &bytes) ||
            type != REG_SZ)
            continue;
        const std::string text = RegistryText(friendly, bytes);
        if (!text.empty()) names[name] = text;
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return names;
}

}  // namespace

std::string NoPortsHint() {
    return "ligue a impressora ou o adaptador USB-serial, ou defina ORBIDEX_PORTS";
}

// Needs at least one character after the "\\.\" prefix.
bool IsDevicePath(const std::string& name) {
    return name.size() > 4 && name.compare(0, 4, "\\\\.\\") == 0;
}

// "COM12" becomes "\\.\COM12". The prefix is required to open ports from COM10 up and works for
// the lower ones as well. The port need not exist for a name to be returned.
std::optional<std::string> SystemDeviceOf(const std::string& name) {
    if (ComNumber(name) == 0) return std::nullopt;
    return "\\\\.\\" + name;
}

std::vector<PortMapEntry> SystemPortMap() {
    std::vector<PortMapEntry> entries;
    // Device Manager's names first; the driver's own name ("\Device\Serial0") for the others.
    std::map<std::string, std::string> friendly = FriendlyPortNames();
    HKEY key = nullptr;
    // Without the key the loop below is skipped and the list comes from Device Manager alone.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                        &key) != ERROR_SUCCESS)
        key = nullptr;
    for (DWORD index = 0; key; ++index) {
        wchar_t valueName[256];
        // RegEnumValueW overwrites both lengths with what it returned, so they are set again to
        // the full capacity on every pass.
        DWORD valueNameLength = 256;
        wchar_t data[64] = {};
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG r = ::RegEnumValueW(key, index, valueName, &valueNameLength, nullptr, &type,
                                       reinterpret_cast<BYTE*>(data), &dataBytes);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || type != REG_SZ) continue;
        const std::string name = Upper(RegistryText(data, dataBytes));
        if (ComNumber(name) == 0) continue;
        // If two drivers claim the same COM name, the first one listed is kept.
        if (std::any_of(entries.begin(), entries.end(),
                        [&](const PortMapEntry& e) { return e.name == name; }))
            continue;
        std::string description = win32::Utf8(std::wstring(valueName, valueNameLength));
        // Erasing the match leaves in the map just the ports SERIALCOMM did not list, which the
        // loop after this one adds without creating duplicates.
        if (auto it = friendly.find(name); it != friendly.end()) {
            description = it->second;
            friendly.erase(it);
        }
        entries.push_back({name, "\\\\.\\" + name, description});
    }
    if (key) ::RegCloseKey(key);
    // Present in Device Manager though its driver has not named it in SERIALCOMM (yet).
    for (const auto& [name, description] : friendly)
        entries.push_back({name, "\\\\.\\" + name, description});
    // Text order would put COM10 before COM2. Both sources were filtered by ComNumber, so no entry
    // compares as 0.
    std::sort(entries.begin(), entries.end(), [](const PortMapEntry& a, const PortMapEntry& b) {
        return ComNumber(a.name) < ComNumber(b.name);
    });
    return entries;
}

}  // namespace orbidex
