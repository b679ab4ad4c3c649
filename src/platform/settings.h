#pragma once
// The per-user settings store (key "Software\KESTRA\VORNA\TR"): 32-bit numbers by name.
// The desktop application installs a QSettings-backed store; tests and orbidexctl use
// MemorySettings.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace orbidex {

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual std::optional<int32_t> ReadInt(const std::string& name) = 0;
    virtual void WriteInt(const std::string& name, int32_t value) = 0;
};

class MemorySettings : public SettingsStore {
  public:
    std::optional<int32_t> ReadInt(const std::string& name) override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(name);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    void WriteInt(const std::string& name, int32_t value) override {
        std::lock_guard lock(mutex_);
        values_[name] = value;
    }

  private:
    std::mutex mutex_;
    std::map<std::string, int32_t> values_;
};

// The same store as a file of the desktop application's format (the INI file Qt keeps at
// ~/.config/KESTRA/VORNA.conf, values under "[TR]"), for orbidexctl, which has no Qt. Each read
// reads the file and each write replaces it whole, keeping every other line, so the window and
// the command line see each other's values.
class IniFileSettings : public SettingsStore {
  public:
    explicit IniFileSettings(std::string path, std::string group = "TR")
        : path_(std::move(path)), group_(std::move(group)) {}
    std::optional<int32_t> ReadInt(const std::string& name) override;
    void WriteInt(const std::string& name, int32_t value) override;
    const std::string& Path() const { return path_; }

  private:
    std::mutex mutex_;
    std::string path_;
    std::string group_;
};

// "$XDG_CONFIG_HOME/KESTRA/VORNA.conf" ("~/.config/..." when unset): where Qt keeps it.
std::string DefaultSettingsPath();

// The user's own store where this system keeps it: the INI file above on Linux, the registry
// key HKEY_CURRENT_USER\Software\KESTRA\VORNA\TR on Windows (where Qt keeps it too).
std::unique_ptr<SettingsStore> OpenUserSettings();

// The installed store (a process-wide MemorySettings until one is installed).
SettingsStore& Settings();
void SetSettings(SettingsStore* store);

}  // namespace orbidex
