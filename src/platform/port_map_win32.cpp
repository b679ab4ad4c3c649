#include "platform/port_map.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win32_util.h"

namespace orbidex {
namespace {

// The number of "COMn", 0 for any other name.
int ComNumber(const std::string& name) {
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0) return 0;
    if (!std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    if (name[3] == '0') return 0;
    return std::atoi(name.c_str() + 3);
}

}  // namespace

bool IsDevicePath(const std::string& name) {
    return name.size() > 4 && name.compare(0, 4, "\\\\.\\") == 0;
}

std::optional<std::string> SystemDeviceOf(const std::string& name) {
    if (ComNumber(name) == 0) return std::nullopt;
    return "\\\\.\\" + name;
}

std::vector<PortMapEntry> SystemPortMap() {
    std::vector<PortMapEntry> entries;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                        &key) != ERROR_SUCCESS)
        return entries;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        DWORD valueNameLength = 256;
        wchar_t data[64] = {};
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG r = ::RegEnumValueW(key, index, valueName, &valueNameLength, nullptr, &type,
                                       reinterpret_cast<BYTE*>(data), &dataBytes);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || type != REG_SZ) continue;
        std::string name = win32::Utf8(std::wstring(data, dataBytes / sizeof(wchar_t)));
        while (!name.empty() && name.back() == '\0') name.pop_back();
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        if (ComNumber(name) == 0) continue;
        entries.push_back(
            {name, "\\\\.\\" + name, win32::Utf8(std::wstring(valueName, valueNameLength))});
    }
    ::RegCloseKey(key);
    std::sort(entries.begin(), entries.end(), [](const PortMapEntry& a, const PortMapEntry& b) {
        return ComNumber(a.name) < ComNumber(b.name);
    });
    return entries;
}

}  // namespace orbidex
