#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/physics/box_collider.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "platform/testing/fake_services.h"
#include "tests/support/temp_folder.h"

namespace qv::game::testing {

using Json = nlohmann::json;

// A runtime of its own per test, the notification and calendar doubles provided, and a scene
// written as JSON so the components are filled through their scene bindings.
class PropsFixture : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    PropsFixture() {
        rt_ = std::make_unique<Runtime>(
            RuntimeOptions{.content_dir = dir_.path(), .data_dir = dir_ / "data"});
        rt_->provide<platform::Notifications>(&fakes.notifications);
        rt_->provide<platform::DailyRewardCalendar>(&fakes.calendar);
    }
    ~PropsFixture() override {
        rt_->shutdown();
        rt_.reset();
    }

    Runtime& rt() { return *rt_; }

    // Brings the scene up and runs its first frame, the one whose start steps run.
    void enter(const Json& objects) {
        rt_->enter_scene(rt_->loader().load_json(scene_of(objects), "Test.json", "Test"));
        rt_->run_frames(1);
        played_ = 0;
    }
    // The message a scene is refused with, or empty when it loads.
    std::string load_error(const Json& objects) {
        try {
            rt_->loader().load_json(scene_of(objects), "Test.json", "Test");
        } catch (const SceneError& e) {
            return e.what();
        }
        return {};
    }

    // `{object(...)}` with a single object reads as that object, not a list of one.
    static Json scene_of(const Json& objects) {
        Json list = objects.is_array() ? objects : Json::array({objects});
        return {{"objects", list}};
    }

    // Frames of 1/60 s; waits end on the frame that reaches them.
    void frames(int n) {
        rt_->run_frames(n, kFrame);
        played_ += n;
    }
    void seconds(double s) { frames(static_cast<int>(std::lround(s / kFrame))); }
    // Plays on to `at` seconds after the scene came up, for a timeline of checks in order.
    void until(double at) { frames(static_cast<int>(std::lround(at / kFrame)) - played_); }

    Object& obj(const std::string& name) {
        Object* o = rt_->find_object(name);
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    bool shown(const std::string& name) { return obj(name).active_self(); }
    template <class T>
    T& comp(const std::string& name) {
        T* c = obj(name).get_component<T>();
        if (!c) throw std::runtime_error("no such component on " + name);
        return *c;
    }

    // `entering` drives into the trigger volume of `trigger`.
    void drive_into(const std::string& trigger, const std::string& entering) {
        Object& o = obj(entering);
        Collider* c = o.get_component<Collider>();
        if (!c) c = &o.add_component<BoxCollider>();
        rt_->deliver_trigger_enter(obj(trigger), *c);
    }

    platform::testing::FakeServices fakes;  // outlives the runtime, which holds pointers to it

private:
    test_support::TempFolder dir_{"qv-props"};
    std::unique_ptr<Runtime> rt_;
    int played_ = 0;  // frames since the scene came up
};

// The components are a std::vector: a braced list of one JSON value would be that value itself
// under clang and a list of it under g++.
inline Json object(const std::string& name, bool active = true,
                   std::vector<Json> components = {}, Json extra = Json::object()) {
    Json o = {{"name", name}, {"active", active}, {"components", std::move(components)}};
    for (auto& [k, v] : extra.items()) o[k] = v;
    return o;
}

}  // namespace qv::game::testing
