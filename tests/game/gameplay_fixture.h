#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/physics/box_collider.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/ui.h"
#include "platform/testing/fake_services.h"
#include "tests/support/temp_folder.h"

namespace qv::game::testing {

// A runtime with faked services and a content folder of its own: "MainMenu" (empty) and the
// level scene the test writes, so restarts and next-level reloads read the same scene again.
class LevelFixture : public ::testing::Test {
protected:
    static constexpr const char* kLevel = "Level";

    LevelFixture() {
        dir_.write("build.json", R"({"scenes": ["MainMenu", "Level"]})");
        dir_.write("scenes/MainMenu.json", R"({"objects": []})");
        rt_ = std::make_unique<Runtime>(
            RuntimeOptions{.content_dir = dir_.path(), .data_dir = dir_ / "data"});
        rt_->load_build_list();
        rt_->provide<platform::AdSdk>(&fakes.ads);
        rt_->provide<platform::Mediation>(&fakes.mediation);
        rt_->provide<platform::RemoteConfig>(&fakes.remote_config);
        rt_->provide<platform::Analytics>(&fakes.analytics);
        rt_->provide<platform::RatePrompt>(&fakes.rate);
    }
    ~LevelFixture() override {
        rt_->shutdown();
        rt_.reset();
    }

    Runtime& rt() { return *rt_; }
    Preferences& prefs() { return rt_->prefs(); }

    // Writes the level scene and brings it up as a level loaded from the menu would be, then
    // runs its first frame.
    void enter_level(const nlohmann::json& scene) {
        dir_.write("scenes/Level.json", scene.dump(2));
        auto s = rt_->loader().load_json(scene, "Level.json", kLevel);
        s->set_build_index(rt_->build_index_of(kLevel));
        rt_->enter_scene(std::move(s));
        rt_->run_frames(1);
    }

    Object& obj(const std::string& name) {
        Object* o = rt_->find_object(name);
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    bool active(const std::string& name) { return obj(name).active_self(); }
    std::string text(const std::string& name) { return obj(name).get_component<Text>()->text; }
    template <class T>
    T& comp(const std::string& name) {
        T* c = obj(name).get_component<T>();
        if (!c) throw std::runtime_error("no component on " + name);
        return *c;
    }

    // Something that can enter a trigger volume: any collider will do for the game's triggers.
    Collider& collider(const std::string& name) {
        Object& o = obj(name);
        if (auto* c = o.get_component<Collider>()) return *c;
        return o.add_component<BoxCollider>();
    }

    int events_named(const std::string& event) const {
        int n = 0;
        for (const auto& e : fakes.analytics.events)
            if (e.name == event) ++n;
        return n;
    }

    platform::testing::FakeServices fakes;  // outlives the runtime, which holds pointers to it

private:
    test_support::TempFolder dir_{"qv-gameplay"};
    std::unique_ptr<Runtime> rt_;
};

// A named object, shown or hidden, with optional components (a std::vector, so that a braced
// list of one component stays a list under every compiler).
inline nlohmann::json object(const std::string& name, bool active = true,
                             std::vector<nlohmann::json> components = {}) {
    return {{"name", name}, {"active", active}, {"components", std::move(components)}};
}

inline nlohmann::json text_object(const std::string& name, const std::string& text = "") {
    return object(name, true, {{{"type", "Text"}, {"text", text}}});
}

}  // namespace qv::game::testing
