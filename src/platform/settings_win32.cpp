#include "platform/settings.h"

#include "platform/win32_util.h"

namespace orbidex {
namespace {

// 32-bit numbers (REG_DWORD) under one key of the current user, opened on each call so that
// the window and the command line see each other's values.
class RegistrySettings : public SettingsStore {
  public:
    explicit RegistrySettings(std::wstring key) : key_(std::move(key)) {}

    std::optional<int32_t> ReadInt(const std::string& name) override {
        DWORD value = 0;
        DWORD size = sizeof value;
        if (::RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), win32::Wide(name).c_str(),
                           RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return static_cast<int32_t>(value);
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
