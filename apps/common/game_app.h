#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/prefs/file_ops.h"
#include "engine/scene/runtime.h"
#include "platform/local/local_services.h"
#include "platform/runtime_host.h"

namespace qv::app {

// A fault of the set-up itself (a settings file that is not JSON, a missing build list, a first
// scene that does not load): the app cannot start, and the message says which file is at fault.
class AppError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AppOptions {
    std::filesystem::path content_dir = "content";
    // The player's data folder; empty: the user's data folder for "quorvane".
    std::filesystem::path data_dir;
    // Empty: content_dir/settings.json when it exists, else every service takes its defaults.
    std::filesystem::path settings_file;
    std::uint64_t seed = 12345;
    // The window played by hand lets a background load finish at its own pace; tests, the
    // simulator and a scripted window wait.
    bool deterministic_loads = true;
    // Keeps each scene's expanded form in data_dir/scene-cache between runs, so that a scene's
    // first load in a run is as quick as its reloads (SceneLoader::use_cache). The window keeps
    // one; the simulator and the tests, each run from nothing, do not.
    bool scene_cache = false;
    // Called as soon as the runtime exists, before anything else is set up, so that the app's
    // console and trace see what the set-up itself logs (preferences set aside, a rejected
    // setting, a data folder that cannot be made).
    std::function<void(Runtime&)> on_runtime;
    // The file layer under the preferences; empty: the real one. Tests fill the disk with it.
    std::shared_ptr<FileOps> prefs_file_ops;
};

// One run of the game, as both apps set it up: the runtime with its settings, the preferences in
// the data folder, the physics and the local services, each service registered on the runtime
// under its interface so that game code finds it with `runtime().service<T>()`.
class GameApp {
public:
    explicit GameApp(AppOptions options);
    ~GameApp();  // an orderly end: destruction hooks run, the preferences are flushed
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // Reads the build list and brings up its first scene.
    void start();
    // Ends the run the way a killed process ends: no hooks, no flush; only what the preference
    // writer had already been handed reaches the disk. Nothing of the run may be used after.
    void abandon();

    Runtime& runtime() { return *runtime_; }
    platform::LocalServices& services() { return *services_; }
    const AppOptions& options() const { return options_; }
    const std::filesystem::path& data_dir() const { return options_.data_dir; }

    // The settings document: the given file, else content/settings.json, else empty.
    static nlohmann::json read_settings(const AppOptions& options);

private:
    // Looks at the preferences' writes once a second: the first failure of a streak is told to
    // the player, and while writes fail the progress is flushed again every few seconds, so that
    // it reaches the disk as soon as there is room (the file keeps the last good save meanwhile).
    void watch_saves();

    AppOptions options_;
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<platform::RuntimeHost> host_;
    std::unique_ptr<platform::LocalServices> services_;
    bool ended_ = false;
    std::uint64_t told_save_streak_ = 0;
    double next_save_retry_ = 0;
};

}  // namespace qv::app
