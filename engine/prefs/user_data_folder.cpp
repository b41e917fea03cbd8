#include "engine/prefs/user_data_folder.h"

#include <cstdlib>
#include <string>

namespace qv {

std::filesystem::path user_data_folder(std::string_view app_name) {
    const std::string app(app_name);
    // Only absolute folders count: a relative one would move with the working folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return std::filesystem::path(xdg) / app;
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return std::filesystem::path(home) / ".local" / "share" / app;
    }
    return std::filesystem::path(app + "-data");
}

}  // namespace qv
