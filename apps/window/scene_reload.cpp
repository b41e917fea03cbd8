#include "apps/window/scene_reload.h"

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"

namespace qv::window {

namespace fs = std::filesystem;

SceneReload::SceneReload(fs::path content_dir) : content_dir_(std::move(content_dir)) {}

SceneReload::Stamps SceneReload::stamp(const std::string& scene) const {
    Stamps out;
    std::error_code ec;
    auto add = [&](const fs::path& file) {
        auto t = fs::last_write_time(file, ec);
        // A file that is missing for a moment (an editor saving by rename) stamps as the
        // oldest time, so that its return counts as a change.
        out[file] = ec ? fs::file_time_type::min() : t;
    };
    add(content_dir_ / "scenes" / (scene + ".json"));
    for (fs::recursive_directory_iterator it(content_dir_, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& p = it->path();
        if (it.depth() == 0) {
            // Other scenes are not part of this one; scripts and settings are not scenes.
            const std::string name = p.filename().string();
            if (it->is_directory() && (name == "scenes" || name == "play"))
                it.disable_recursion_pending();
            continue;
        }
        if (p.extension() == ".json" && it->is_regular_file()) add(p);
    }
    return out;
}

std::optional<std::string> SceneReload::poll(Runtime& rt, double now_seconds) {
    if (now_seconds < next_poll_) return std::nullopt;
    next_poll_ = now_seconds + kPollSeconds;
    const std::string scene = rt.active_scene_name();
    if (scene.empty()) return std::nullopt;
    Stamps now = stamp(scene);
    if (scene != scene_) {
        // The game moved on to another scene: its files are the new baseline.
        scene_ = scene;
        stamps_ = std::move(now);
        pending_ = false;
        return "watching the " + std::to_string(stamps_.size()) + " files of " + scene +
               " for edits (F5 reloads it)";
    }
    if (now != stamps_) {
        stamps_ = std::move(now);
        pending_ = true;
    }
    return pending_ ? reload(rt) : std::nullopt;
}

std::optional<std::string> SceneReload::reload_now(Runtime& rt) {
    if (rt.active_scene_name().empty()) return std::nullopt;
    pending_ = true;
    return reload(rt);
}

std::optional<std::string> SceneReload::reload(Runtime& rt) {
    // The loader's prefab cache may be dropped only while no worker reads from it.
    if (auto load = rt.background_load(); load && !load->built() && !load->failed())
        return std::nullopt;
    pending_ = false;
    const std::string scene = rt.active_scene_name();
    rt.loader().forget_prefabs();
    // Built once here to find its mistakes: a scene that does not load keeps the one on screen.
    std::unique_ptr<Scene> fresh;
    try {
        fresh = rt.loader().load_file(rt.scene_file(scene), scene);
    } catch (const std::exception& e) {
        return std::string("not reloaded: ") + e.what();
    }
    // An object of the scene that lives for the whole run (the services the first scene brings
    // up) would come back as a second copy beside the first, which a fresh run never has.
    for (Object* kept : rt.roots()) {
        if (!kept->persistent()) continue;
        for (const auto& root : fresh->roots())
            if (root->name == kept->name)
                return "not reloaded: " + scene + " places '" + kept->name +
                       "', which lives for the whole run; start the window again to see the edit";
    }
    rt.set_time_scale(1);
    rt.load_scene(scene);
    scene_ = scene;
    stamps_ = stamp(scene);
    return "reloading " + scene;
}

}  // namespace qv::window
