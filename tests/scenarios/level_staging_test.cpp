#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/common/game_app.h"
#include "engine/physics/car_controller.h"
#include "engine/physics/ramp_collider.h"
#include "engine/prefs/preferences.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "engine/ui/ui.h"
#include "game/gameplay/night.h"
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
        // The switch comes at the end of one frame; the scene starts in the next.
        rt().run_frames(2);
        ASSERT_EQ(rt().active_scene_name(), scene);
    }

    test_support::TempFolder folder_{"qv-staging"};
    const fs::path data_ = folder_ / "data";
    std::unique_ptr<app::GameApp> app_;
};

// A chase's objective panel says to catch the car on the run; the other levels of the mode keep
// the scene's objective.
TEST_F(LevelStaging, AChaseSaysToCatchTheCarOnTheRun) {
    for (int level : {1, 7, 9}) {
        SCOPED_TRACE("career level " + std::to_string(level));
        play("GamPlayPoliceCars", "PoliceCarMode", level);
        rt().run_for(4);  // the text typed in full, the panel still up
        const Object* label = rt().find_object("Canvas/ObjectivePanel/ObjectiveText");
        ASSERT_TRUE(label);
        const std::string said = label->get_component<Text>()->text;
        const bool chase =
            rt().find_object("Levels/CareerLevel" + std::to_string(level) + "/Fugitive");
        EXPECT_EQ(chase, level != 1);
        const bool says_catch = (said.find("catch") != std::string::npos ||
                                 said.find("Catch") != std::string::npos) &&
                                said.find("on the run") != std::string::npos;
        EXPECT_EQ(says_catch, chase) << said;
        EXPECT_EQ(said.starts_with("Drive your police car through town"), !chase) << said;
    }
}

// The ramps standing on the straight starts of the first stunt levels, driven at full throttle
// as a player would: the car climbs each, leaves the ground at the lip for a real jump and comes
// down on its wheels. (The kickers at the gaps further on are cleared by every level's script,
// since a car that falls short of a landing cannot reach the goal.)
TEST_F(LevelStaging, EveryStuntRampThrowsTheCarIntoTheAir) {
    for (int level = 1; level <= 2; ++level) {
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

// Where `target` falls in the picture of `camera`: inside the frame of a 16:9 screen (the
// narrowest the game is laid out for; a wider phone shows more at the sides).
bool in_frame(const Camera& camera, const Vec3& target) {
    const Transform& t = camera.transform();
    const Vec3 local = glm::inverse(t.rotation()) * (target - t.position());
    if (local.z <= 0.5f) return false;
    const float half_v = std::tan(glm::radians(camera.fieldOfView) / 2);
    const float half_h = half_v * 16.f / 9.f;
    return std::abs(local.y / local.z) < half_v && std::abs(local.x / local.z) < half_h;
}

// Country level 5 opens with its cut-scene on the whole screen, and the objective panel comes
// when the cut-scene ends; driving, the view is always the driving camera, and the fly-over,
// which takes the controls away for a moment, is filmed by a camera that has the aeroplane
// and the falling caravan in the picture.
TEST_F(LevelStaging, CountryFiveShowsItsCutSceneFirstAndDrivesUnderTheDrivingCamera) {
    play("GameplayCountryCars", "CountryPoliceCarMode", 5);
    const std::string level = "Levels/CountryLevel5/";
    auto obj = [&](const std::string& path) {
        Object* o = rt().find_object(path);
        EXPECT_TRUE(o) << path;
        return o;
    };
    Object* objective = obj("ObjectivePanel");
    Object* controls = obj("ControllerPanel");
    Object* car = obj(level + "PlayerCar");
    Object* plane = obj(level + "Aeroplane");
    Object* caravan = obj(level + "Caravan");
    Object* driving = obj(level + "DrivingCamera");
    Object* flyover = obj(level + "FlyoverCamera");
    Object* caravan_camera = obj(level + "CaravanCamera");
    ASSERT_FALSE(::testing::Test::HasFailure());
    auto view = [&]() -> Object* {
        Camera* c = Camera::main(rt());
        return c ? &c->object() : nullptr;
    };
    auto shown = [](const Object* o) { return o->active_in_hierarchy(); };

    // The cut-scene: three shots of the car on the whole screen, no panel over them.
    std::set<std::string> shots;
    double t = 0;
    for (; !shown(objective) && t < 6; t += 1.0 / 60) {
        Object* v = view();
        ASSERT_TRUE(v);
        ASSERT_EQ(v->parent()->name, "CutScene") << "at " << t << " s the view is " << v->name;
        EXPECT_TRUE(in_frame(*v->get_component<Camera>(), car->transform().position()))
            << v->name << " at " << t << " s";
        EXPECT_FALSE(shown(controls));
        shots.insert(v->name);
        rt().run_frames(1);
    }
    EXPECT_EQ(shots, (std::set<std::string>{"Shot1", "Shot2", "Shot3"}));
    EXPECT_GE(t, 2.9);
    // Then the objective, over the driving view of the car standing at the start, long enough
    // to read; the controls come when it goes.
    ASSERT_TRUE(shown(objective));
    EXPECT_EQ(view(), driving);
    double objective_for = 0;
    for (; shown(objective) && objective_for < 10; objective_for += 1.0 / 60) {
        EXPECT_FALSE(shown(controls));
        EXPECT_EQ(view(), driving);
        rt().run_frames(1);
    }
    EXPECT_GE(objective_for, 2.9);
    EXPECT_TRUE(shown(controls));

    // Flat out down the straight where it all happens: the plane trigger, the fly-over, the
    // caravan drop and the site; the road bends away after it.
    int flyover_frames = 0, plane_seen = 0, caravan_seen = 0, caravan_camera_under = 0;
    rt().input().set_axis("Vertical", 1);
    for (int frame = 0; frame < 60 * 14 && car->transform().position().z < 215; ++frame) {
        rt().run_frames(1);
        Object* v = view();
        ASSERT_TRUE(v);
        if (shown(controls)) {
            ASSERT_EQ(v, driving) << "driving, frame " << frame << ", the view is " << v->name;
            if (shown(caravan_camera)) ++caravan_camera_under;
        } else if (v == flyover) {
            ++flyover_frames;
            const Camera& c = *v->get_component<Camera>();
            const bool plane_in = in_frame(c, plane->transform().position());
            const bool caravan_in = shown(caravan) && in_frame(c, caravan->transform().position());
            plane_seen += plane_in;
            EXPECT_TRUE(plane_in || caravan_in) << "fly-over frame " << frame;
        } else if (v == caravan_camera) {
            caravan_seen += in_frame(*v->get_component<Camera>(), caravan->transform().position());
        }
    }
    std::printf("country 5: %d fly-over frames, the plane in %d, the caravan close-up in %d; "
                "the caravan camera up under the driving view for %d\n",
                flyover_frames, plane_seen, caravan_seen, caravan_camera_under);
    EXPECT_GE(flyover_frames, 90);
    EXPECT_GE(plane_seen, 60);
    EXPECT_GE(caravan_seen, 20);
    // The caravan's camera was up while the player drove, and stayed under the driving view.
    EXPECT_GT(caravan_camera_under, 0);
}

// A level at night dims the sun to the moon and lights the dipped beams of its cars; the level
// before it, by day, keeps its sun and leaves them dark.
TEST_F(LevelStaging, ANightLevelLightsItsLampsAndADayLevelLeavesThemDark) {
    struct Lit {
        float sun = -1;
        int lamps = 0, lit = 0;
        float beam = -1;
    };
    auto look = [&](int level) {
        play("GamPlayPoliceCars", "PoliceCarMode", level);
        Lit l;
        for (Light* light : rt().find_components<Light>())
            if (light->lightType == "directional") l.sun = light->intensity;
        const std::string path = "Levels/CareerLevel" + std::to_string(level);
        Object* shown = rt().find_object(path);
        EXPECT_TRUE(shown) << path;
        if (!shown) return l;
        shown->walk([&](Object& o) {
            if (!o.get_component<NightLamp>()) return;
            ++l.lamps;
            if (o.get_component<Light>()->intensity > 0) ++l.lit;
        });
        if (Object* beam = rt().find_object(path + "/PlayerCar/LowBeam"))
            l.beam = beam->get_component<Light>()->intensity;
        return l;
    };
    const Lit day = look(11);
    EXPECT_EQ(Night::shown(rt()), nullptr);
    EXPECT_GT(day.sun, 0.9f);
    EXPECT_GE(day.lamps, 1);
    EXPECT_EQ(day.lit, 0);
    EXPECT_EQ(day.beam, 0);

    const Lit night = look(12);
    const Night* shown = Night::shown(rt());
    ASSERT_NE(shown, nullptr);
    EXPECT_FLOAT_EQ(night.sun, shown->moonIntensity);
    EXPECT_GE(night.lamps, 1);
    EXPECT_EQ(night.lit, night.lamps);
    EXPECT_GT(night.beam, 1);
}

}  // namespace
}  // namespace qv::game
