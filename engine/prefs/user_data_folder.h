#pragma once

#include <filesystem>
#include <string_view>

namespace qv {

// The folder where an app keeps the player's files: $XDG_DATA_HOME/<app>, else
// $HOME/.local/share/<app>, else <app>-data in the working folder when neither is set.
std::filesystem::path user_data_folder(std::string_view app_name);

}  // namespace qv
