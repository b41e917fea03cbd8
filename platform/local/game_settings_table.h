#pragma once

#include "platform/game_settings.h"
#include "platform/local/settings_table.h"

namespace qv::platform {

// The declarations of the settings the game reads itself (see platform/README.md).
const SettingsTable<GameSettings>& game_settings_table();

}  // namespace qv::platform
