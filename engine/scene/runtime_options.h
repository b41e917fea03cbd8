#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace qv {

struct RuntimeOptions {
    std::filesystem::path content_dir;  // holds build.json, scenes/, prefabs/, assets.json
    std::filesystem::path data_dir;     // the player's data folder: preferences, service files
    // Where the loader keeps each scene's expanded form between runs (SceneLoader::use_cache);
    // empty: no cache, as in the tests and the simulator, whose runs each start afresh.
    std::filesystem::path scene_cache_dir;
    std::uint64_t seed = 12345;
    // The simulator and tests wait for a background load at the moment its switch is allowed,
    // so a run does not depend on how fast the worker thread happens to be.
    bool deterministic_loads = true;
    // Where a run goes when a scene fails to load and going back to the scene it came from is
    // not possible (the failed load was that scene's own reload); empty: it stays where it is.
    std::string fallback_scene;
    nlohmann::json settings = nlohmann::json::object();
};

}  // namespace qv
