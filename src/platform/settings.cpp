#include "platform/settings.h"

#include <atomic>

namespace orbidex {
namespace {
MemorySettings gMemory;
std::atomic<SettingsStore*> gStore{nullptr};
}  // namespace

SettingsStore& Settings() {
    SettingsStore* s = gStore.load();
    return s ? *s : gMemory;
}

void SetSettings(SettingsStore* store) { gStore.store(store); }

}  // namespace orbidex
