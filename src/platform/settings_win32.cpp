#include "platform/settings.h"

#include "platform/win32_util.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace orbidex {
namespace {

// 32-bit numbers (REG_DWORD) under one key of the current user, opened on each call so that
// the window and the command line see each other's values.
class RegistrySettings : public SettingsStore {
  public:
    explicit RegistrySettings(std::wstring key) : key_(std::move(key)) {}

    // QSettings writes an int as REG_DWORD, a qint64 as REG_QWORD and anything else as REG_SZ
    // text, and reads a number back from any of them: so do we.
    std::optional<int32_t> ReadInt(const std::string& name) override {
        BYTE data[256] = {};
        DWORD size = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        if (::RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), win32::Wide(name).c_str(),
                           RRF_RT_REG_DWORD | RRF_RT_REG_QWORD | RRF_RT_REG_SZ, &type, data,
                           &size) != ERROR_SUCCESS)
            return std::nullopt;
        long long number = 0;
        if (type == REG_DWORD && size == 4) {
            int32_t value;
            std::memcpy(&value, data, 4);
            return value;
        } else if (type == REG_QWORD && size == 8) {
            std::memcpy(&number, data, 8);
        } else if (type == REG_SZ) {
            std::wstring text(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0') text.pop_back();
            const std::string digits = win32::Utf8(text);
            char* end = nullptr;
            errno = 0;
            number = std::strtoll(digits.c_str(), &end, 10);
            if (digits.empty() || *end != '\0' || errno != 0) return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
        return static_cast<int32_t>(number);
    }

    void WriteInt(const std::string& name, int32_t value) override {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        const DWORD data = static_cast<DWORD>(value);
        ::RegSetValueExW(key, win32::Wide(name).c_str(), 0, REG_DWORD,
                         reinterpret_cast<const BYTE*>(&data), sizeof data);
        ::RegCloseKey(key);
    }

  private:
    std::wstring key_;
};

}  // namespace

std::unique_ptr<SettingsStore> OpenUserSettings() {
    return std::make_unique<RegistrySettings>(L"Software\\KESTRA\\VORNA\\TR");
}

}  // namespace orbidex
