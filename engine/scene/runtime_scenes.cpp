// Scenes: the build list, switching at the end of a frame, background loads and what happens when
// one fails, and the objects of the live scene.
#include "engine/scene/runtime.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/threads.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime_options.h"
#include "engine/scene/scene_loader.h"

namespace qv {

namespace {
void set_runtime(Object& o, Runtime* rt) {
    o.walk([rt](Object& x) { x.runtime_for_engine(rt); });
}
std::string not_in_build_list(const std::string& scene) {
    return "scene '" + scene + "' is not in the build list";
}
}  // namespace

AsyncLoad::~AsyncLoad() {
    if (worker_.joinable()) worker_.join();
}

std::string AsyncLoad::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// ----------------------------------------------------------------------------------- scenes

void Runtime::set_build_list(std::vector<std::string> names) { build_list_ = std::move(names); }

std::vector<std::string> Runtime::read_build_list(const std::filesystem::path& content_dir) {
    const auto file = content_dir / "build.json";
    auto doc = SceneLoader::read_json(file);
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
        throw SceneError(file.string() + ": expected {\"scenes\": [names]}");
    std::vector<std::string> names;
    for (auto& n : doc["scenes"]) {
        if (!n.is_string()) throw SceneError(file.string() + ": scene names are strings");
        std::string name = n.get<std::string>();
        // A name is a file in scenes/: nothing that could reach outside it.
        if (name.empty() || name == "." || name.find("..") != std::string::npos ||
            name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.find('\0') != std::string::npos)
            throw SceneError(file.string() + ": scene name \"" + name +
                             "\" is not a plain file name");
        names.push_back(std::move(name));
    }
    return names;
}

void Runtime::load_build_list() { set_build_list(read_build_list(options_->content_dir)); }

int Runtime::build_index_of(const std::string& name) const {
    for (std::size_t i = 0; i < build_list_.size(); ++i)
        if (build_list_[i] == name) return static_cast<int>(i);
    return -1;
}

std::filesystem::path Runtime::scene_file(const std::string& name) const {
    return options_->content_dir / "scenes" / (name + ".json");
}

void Runtime::load_scene(const std::string& name) {
    // A scene the build list lacks fails at the switch, as a broken one does: the player is
    // told, and the run goes back to where it was.
    pending_switch_ = std::make_unique<PendingSwitch>(PendingSwitch{false, name, -1});
}

void Runtime::load_scene(int index) {
    if (index < 0 || index >= static_cast<int>(build_list_.size())) {
        log_.error("no scene at build index " + std::to_string(index));
        return;
    }
    pending_switch_ = std::make_unique<PendingSwitch>(PendingSwitch{true, build_list_[index], index});
}

std::shared_ptr<AsyncLoad> Runtime::load_scene_async(const std::string& name) {
    auto op = std::make_shared<AsyncLoad>();
    op->scene_name_ = name;
    op->build_index_ = build_index_of(name);
    if (op->build_index_ < 0) {
        // Held like any other load, and failed when the switch is allowed: the loading panel
        // and the start tap lead to the same notice and way back as a broken scene.
        op->error_ = not_in_build_list(name);
        op->failed_ = true;
        op->built_ = true;
        async_loads_.push_back(op);
        return op;
    }
    auto file = scene_file(name);
    auto hook = before_background_build;
    trace("scene_load_started", {{"scene", name}, {"background", true}});
    AsyncLoad* raw = op.get();
    auto build = [raw, file, name, hook, this] {
        try {
            if (hook) hook(name);
            auto scene = loader_->load_file(file, name, [raw](float p) { raw->progress_ = p; });
            std::lock_guard lock(raw->mutex_);
            raw->scene_ = std::move(scene);
        } catch (const std::exception& e) {
            std::lock_guard lock(raw->mutex_);
            raw->error_ = e.what();
            raw->failed_ = true;
        }
        raw->progress_ = 0.9f;
        raw->built_ = true;
    };
    if constexpr (kHaveThreads)
        op->worker_ = std::thread(std::move(build));
    else
        build();  // built now; it still switches at the end of a frame, as from a worker
    async_loads_.push_back(op);
    return op;
}

std::shared_ptr<const AsyncLoad> Runtime::background_load() const {
    for (auto it = async_loads_.rbegin(); it != async_loads_.rend(); ++it)
        if (!(*it)->failed()) return *it;
    return nullptr;
}

void Runtime::join_loads() {
    for (auto& op : async_loads_)
        if (op->worker_.joinable()) op->worker_.join();
}

void Runtime::enter_scene(std::unique_ptr<Scene> scene) { switch_to(std::move(scene)); }

void Runtime::process_scene_switch() {
    if (pending_switch_) {
        auto request = std::move(pending_switch_);
        if (build_index_of(request->name) < 0) {
            scene_load_failed(request->name, not_in_build_list(request->name));
            return;
        }
        try {
            auto scene = loader_->load_file(scene_file(request->name), request->name);
            scene->set_build_index(build_index_of(request->name));
            switch_to(std::move(scene));
        } catch (const std::exception& e) {
            scene_load_failed(request->name, e.what());
        }
        return;
    }
    // The oldest allowed load goes first; the others stay held, each for its own switch.
    for (auto it = async_loads_.begin(); it != async_loads_.end(); ++it) {
        AsyncLoad& op = **it;
        if (!op.activation_allowed()) continue;
        if (!op.built() && !options_->deterministic_loads) continue;
        if (op.worker_.joinable()) op.worker_.join();
        auto keep = *it;
        async_loads_.erase(it);
        if (op.failed()) {
            scene_load_failed(op.scene_name_, op.error());
            return;
        }
        std::unique_ptr<Scene> scene;
        {
            std::lock_guard lock(op.mutex_);
            scene = std::move(op.scene_);
        }
        scene->set_build_index(op.build_index_);
        switch_to(std::move(scene));
        op.progress_ = 1.f;
        op.switched_ = true;
        return;
    }
}

void Runtime::scene_load_failed(const std::string& scene, const std::string& error) {
    ++scene_load_failures_;
    log_.error("scene load failed: " + error);
    trace("scene_load_failed", {{"scene", scene}, {"error", error}});
    notify("The scene \"" + scene + "\" could not be loaded: " + error);
    // Stay playable: back to the scene being left, brought up afresh (the screen it left was a
    // loading screen), or to the fallback when that scene was the one reloading. A fallback
    // that fails too stops here rather than going round.
    if (falling_back_) return;
    std::string back = active_scene_name();
    if (back == scene || build_index_of(back) < 0) back = options_->fallback_scene;
    if (back.empty() || back == scene || build_index_of(back) < 0) return;
    falling_back_ = true;
    try {
        auto restored = loader_->load_file(scene_file(back), back);
        restored->set_build_index(build_index_of(back));
        switch_to(std::move(restored));
    } catch (const std::exception& e) {
        ++scene_load_failures_;
        log_.error("scene load failed: " + std::string(e.what()));
        trace("scene_load_failed", {{"scene", back}, {"error", e.what()}});
    }
    falling_back_ = false;
}

void Runtime::notify(std::string text) {
    trace("notice", {{"text", text}});
    notices_.push_back({std::move(text), clock_.real_time()});
}

void Runtime::unload_scene() {
    if (!scene_) return;
    auto roots = scene_->roots();
    for (auto& r : roots)
        if (r && r->runtime_ == this) destroy_now(*r);
    scene_.reset();
}

void Runtime::switch_to(std::unique_ptr<Scene> scene) {
    unload_scene();
    pending_start_.erase(std::remove_if(pending_start_.begin(), pending_start_.end(),
                                        [](auto& w) { return w.expired(); }),
                         pending_start_.end());
    scene_ = std::move(scene);
    for (auto& r : scene_->roots()) {
        set_runtime(*r, this);
        r->refresh_active(true);
    }
    rebuild_lists_ = true;
    trace("scene", {{"scene", scene_->name()}, {"index", scene_->build_index()}});
    // Every creation step of the scene runs before any start step: starts wait for step 3.
    auto roots = scene_->roots();
    for (auto& r : roots) bring_up(*r);
}

Object& Runtime::create_object(std::string name, Object* parent) {
    return adopt_live(std::make_shared<Object>(std::move(name)), parent);
}

Object& Runtime::instantiate(const std::string& prefab, Object* parent) {
    return adopt_live(loader_->build_prefab(prefab), parent);
}

Object& Runtime::adopt_live(std::shared_ptr<Object> o, Object* parent) {
    Object& ref = *o;
    if (parent) {
        parent->add_child(std::move(o));
    } else {
        if (!scene_) scene_ = std::make_unique<Scene>("Untitled");
        scene_->add_root(std::move(o));
    }
    set_runtime(ref, this);
    ref.refresh_active(parent ? parent->active_in_hierarchy() : true);
    if (ref.active_in_hierarchy()) on_activated(ref);
    return ref;
}

Object* Runtime::find_object(std::string_view path, bool* ambiguous) const {
    if (ambiguous) *ambiguous = false;
    auto slash = path.find('/');
    if (slash != std::string_view::npos) {
        auto head = path.substr(0, slash);
        for (Object* r : roots())
            if (r->name == head)
                if (Object* o = r->find(path.substr(slash + 1))) return o;
        return nullptr;
    }
    Object* found = nullptr;
    int count = 0;
    for (Object* r : roots())
        r->walk([&](Object& o) {
            if (o.name == path) {
                if (!found) found = &o;
                ++count;
            }
        });
    if (ambiguous) *ambiguous = count > 1;
    return found;
}

}  // namespace qv
