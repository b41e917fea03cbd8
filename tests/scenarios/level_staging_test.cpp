#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/common/game_app.h"
#include "engine/physics/car_controller.h"
#include "engine/physics/ramp_collider.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "tests/support/temp_folder.h"

namespace qv::game {
namespace {

namespace fs = std::filesystem;

class LevelStaging : public ::testing::Test {
protected:
    void SetUp() override {
        app::AppOptions options;
        options.content_dir = fs::path(QV_SOURCE_DIR) / "content";
        options.data_dir = data_;
        app_ = std::make_unique<app::GameApp>(options);
        app_->start();
    }
    void TearDown() override {
        app_->runtime().shutdown();
        app_.reset();
    }
    Runtime& rt() { return app_->runtime(); }

    // The level scene straight from the store's level number and mode, as the menu leaves them.
    void play(const std::string& scene, const std::string& mode, int level) {
        rt().input().set_axis("Vertical", 0);
        rt().input().set_axis("Horizontal", 0);
        rt().prefs().set_int("LevelIndex", level);
        rt().prefs().set_string("Mode", mode);
        rt().load_scene(scene);
        rt().run_frames(1);
        ASSERT_EQ(rt().active_scene_name(), scene);
    }

    test_support::TempFolder folder_{"qv-staging"};
    const fs::path data_ = folder_ / "data";
    std::unique_ptr<app::GameApp> app_;
};

// Every ramp of every stunt level, driven at full throttle from the start as a player would:
// the car climbs it, leaves the ground at the lip for a real jump and comes down on its wheels.
TEST_F(LevelStaging, EveryStuntRampThrowsTheCarIntoTheAir) {
    for (int level = 1; level <= 8; ++level) {
        SCOPED_TRACE("stunt level " + std::to_string(level));
        play("StuntModeGameplay", "StuntsMode", level);
        rt().run_for(6.5);  // the objective panel
        const std::string path = "Levels/StuntLevel" + std::to_string(level);
        Object* car = rt().find_object(path + "/PlayerCar");
        ASSERT_TRUE(car);
        const auto* cc = car->get_component<CarController>();
        const float road = car->transform().position().y;
        std::vector<float> lips;
        for (RampCollider* ramp : rt().find_components<RampCollider>())
            if (ramp->active_and_enabled())
                lips.push_back(ramp->transform().position().z +
                               ramp->size.z * ramp->transform().lossy_scale().z / 2);
        std::sort(lips.begin(), lips.end());
        ASSERT_FALSE(lips.empty());
        std::vector<int> airborne(lips.size(), 0);
        std::vector<float> highest(lips.size(), 0);
        std::vector<bool> landed(lips.size(), false);
        std::vector<float> landing(lips.size(), 0);
        rt().input().set_axis("Vertical", 1);
        // Up to past the last landing, before the goal's panels and the next level's reload.
        for (int frame = 0; frame < 60 * 14; ++frame) {
            rt().run_frames(1);
            const Vec3 p = car->transform().position();
            if (landed.back() || p.z > lips.back() + 80) break;
            int grounded = 0;
            for (const WheelState& w : cc->wheels()) grounded += w.grounded;
            for (std::size_t i = 0; i < lips.size(); ++i)
                if (p.z > lips[i] && p.z < lips[i] + 80 && !landed[i]) {
                    if (grounded == 0) ++airborne[i];
                    highest[i] = std::max(highest[i], p.y - road);
                    // back on all four wheels, upright and still going
                    if (airborne[i] > 0 && grounded == 4 && car->transform().up().y > 0.95f &&
                        cc->speed_kmh() > 60)
                        landed[i] = true, landing[i] = p.z - lips[i];
                }
        }
        for (std::size_t i = 0; i < lips.size(); ++i) {
            std::printf("stunt %d ramp %zu: %d frames in the air, %.2f m up, down %.0f m on\n",
                        level, i, airborne[i], highest[i], landing[i]);
            EXPECT_GE(airborne[i], 45) << "ramp " << i;
            EXPECT_GT(highest[i], 3.0f) << "ramp " << i;
            EXPECT_TRUE(landed[i]) << "ramp " << i;
        }
    }
}

}  // namespace
}  // namespace qv::game
