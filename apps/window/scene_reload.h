#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qv {
class Runtime;
}

namespace qv::window {

// Reloads the current scene when a file it is built from changes, so that a designer sees an
// edit at once: its own scene file, and every prefab or level file of the content folder (any
// JSON file under a subfolder other than scenes/ and play/; a scene may place any of them).
// The files' modification times are polled a few times a second, which works the same on every
// system the window builds for. F5 reloads at once.
//
// A reload goes through the runtime's own scene load, so the preferences (the player's coins,
// levels, looks) are untouched and the scene comes back under the same name; the level scenes
// read "LevelIndex" again and show the same level. The time scale goes back to 1, as when the
// game itself enters a scene, so a reload from the pause panel does not leave the scene frozen.
// A file that does not load (half saved, or with a mistake) is reported and the current scene
// stays; the next change tries again.
class SceneReload {
public:
    static constexpr double kPollSeconds = 0.25;

    explicit SceneReload(std::filesystem::path content_dir);

    // Called once a frame with the wall-clock seconds of the run; looks at the files when a
    // poll is due and reloads when one changed. Returns what it did, for the console: a
    // reload, a file that did not load, or the files watched from now on, when the game has
    // entered another scene.
    std::optional<std::string> poll(Runtime& rt, double now_seconds);
    // F5: reloads the current scene now (when a background load is reading files, as soon as
    // it has finished).
    std::optional<std::string> reload_now(Runtime& rt);

private:
    using Stamps = std::map<std::filesystem::path, std::filesystem::file_time_type>;

    Stamps stamp(const std::string& scene) const;
    std::optional<std::string> reload(Runtime& rt);

    std::filesystem::path content_dir_;
    std::string scene_;  // the scene the stamps are of
    Stamps stamps_;
    double next_poll_ = 0;
    bool pending_ = false;  // a reload waits for a background load to finish reading
};

}  // namespace qv::window
