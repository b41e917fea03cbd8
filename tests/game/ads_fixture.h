#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "engine/scene/scene.h"
#include "platform/testing/fake_services.h"
#include "tests/support/temp_folder.h"

namespace qv::game::testing {

// A runtime with every service faked, a content folder holding the start-up scenes as empty
// stand-ins ("Consent", "Splash", "MainMenu"), and a test scene to fill before enter().
class GameFixture : public ::testing::Test {
protected:
    explicit GameFixture(nlohmann::json settings = nlohmann::json::object()) {
        dir_.write("build.json", R"({"scenes": ["Consent", "Splash", "MainMenu"]})");
        for (const char* s : {"Consent", "Splash", "MainMenu"})
            dir_.write("scenes/" + std::string(s) + ".json", R"({"objects": []})");
        rt_ = std::make_unique<Runtime>(RuntimeOptions{
            .content_dir = dir_.path(), .data_dir = dir_ / "data", .settings = settings});
        rt_->load_build_list();
        rt_->provide<platform::AdSdk>(&fakes.ads);
        rt_->provide<platform::Mediation>(&fakes.mediation);
        rt_->provide<platform::RemoteConfig>(&fakes.remote_config);
        rt_->provide<platform::Analytics>(&fakes.analytics);
        rt_->provide<platform::Consent>(&fakes.consent);
        scene_ = std::make_unique<Scene>("Test", 0);
    }
    ~GameFixture() override {
        rt_->shutdown();
        rt_.reset();
    }

    Runtime& rt() { return *rt_; }
    // Lines of the log that contain `text`, in order.
    std::vector<std::string> log_with(std::string_view text) const {
        std::vector<std::string> out;
        for (auto& l : rt_->log().lines())
            if (l.find(text) != std::string::npos) out.push_back(l);
        return out;
    }
    Object& make(std::string name) { return scene_->create_object(std::move(name)); }
    // Brings the test scene up and runs its first frame (creation and start steps).
    void enter() {
        rt_->enter_scene(std::move(scene_));
        rt_->run_frames(1);
    }

    platform::testing::FakeServices fakes;  // outlives the runtime, which holds pointers to it

private:
    test_support::TempFolder dir_{"qv-game"};
    std::unique_ptr<Runtime> rt_;
    std::unique_ptr<Scene> scene_;
};

}  // namespace qv::game::testing
