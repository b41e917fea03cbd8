#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace qv::sim {

class DataFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The simulator's data folder. The simulator marks a folder it starts in (absent or empty) as
// its own; `--fresh` empties only such a folder, and only of the files the game writes, so a
// mistyped path can never wipe anything else (the player's own game folder included).
class DataFolder {
public:
    static constexpr std::string_view kMarker = ".quorvane-sim";

    // Creates and marks the folder when absent or empty; with `fresh`, first removes what the
    // game wrote there. Throws DataFolderError, changing nothing, when the folder is not one
    // the simulator may empty.
    static void prepare(const std::filesystem::path& dir, bool fresh);

    // A file the game or its services write: "prefs.json", "calendar.json.tmp",
    // "notifications.json.corrupt-2"...
    static bool is_game_file(std::string_view name);
};

}  // namespace qv::sim
