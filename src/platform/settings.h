#pragma once
// The per-user settings store (key "Software\KESTRA\VORNA\TR"): 32-bit numbers by name.
// The desktop application installs a QSettings-backed store; tests and orbidexctl use
// MemorySettings.
#include <map>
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

// The installed store (a process-wide MemorySettings until one is installed).
SettingsStore& Settings();
void SetSettings(SettingsStore* store);

}  // namespace orbidex
