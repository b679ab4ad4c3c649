/*
 * Makes the INI file at its default path the user's store.
 */
#include "platform/settings.h"

namespace orbidex {

std::unique_ptr<SettingsStore> OpenUserSettings() {
    return std::make_unique<IniFileSettings>(DefaultSettingsPath());
}

}  // namespace orbidex
