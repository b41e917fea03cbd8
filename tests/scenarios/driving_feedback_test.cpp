#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/common/game_app.h"
#include "engine/audio/audio_source.h"
#include "engine/input/input.h"
#include "engine/physics/car_controller.h"
#include "engine/prefs/preferences.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "game/gameplay/car_switch.h"
#include "game/vehicle/chase_view.h"
#include "tests/support/career_level_one.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Career level 1 of the real content, driven hard: what the car sounds like and throws up.
class DrivingFeedbackTest : public test_support::CareerLevelOne {
protected:
    DrivingFeedbackTest() : CareerLevelOne("qv-feedback") {}
    template <class T>
    T& comp(const std::string& path) {
        Object* o = rt().find_object(path);
        if (!o || !o->get_component<T>()) throw std::runtime_error("no " + path);
        return *o->get_component<T>();
    }
    void drive(float throttle, float steer, double seconds) {
        rt().input().set_axis("Vertical", throttle);
        rt().input().set_axis("Horizontal", steer);
        rt().run_for(seconds);
    }
    static constexpr const char* kCar = "Levels/CareerLevel1/PlayerCar";

private:
};

// The engine note climbs with speed; a hard turn at speed squeals and smokes; the barrier it
// ends in is hit (one crash, as loud as the hit, the camera shaken, sparks) and then scraped.
TEST_F(DrivingFeedbackTest, TheCarSoundsAndSmokesAsItIsDrivenAndHitsTheBarrier) {
    auto& engine = comp<AudioSource>("GameplaySound");
    drive(0, 0, 0.5);
    const float idle = engine.pitch;
    drive(1, 0, 3);
    EXPECT_GT(engine.pitch, idle + 0.3f) << "the engine note follows the speed";

    bool squealed = false, smoked = false, shaken = false, sparked = false, scraped = false;
    auto& hit = comp<AudioSource>(std::string(kCar) + "/HitSound");
    auto& view = comp<game::ChaseView>("ChaseView");
    for (int i = 0; i < 150 && !(squealed && smoked && shaken && sparked && scraped); ++i) {
        drive(1, 1, 1.0 / 60);
        squealed = squealed || comp<AudioSource>(std::string(kCar) + "/SkidSound").is_playing();
        smoked = smoked || comp<ParticleSystem>(std::string(kCar) + "/TyreSmoke").is_playing();
        shaken = shaken || view.shake() > 0.2f;
        sparked = sparked || comp<ParticleSystem>(std::string(kCar) + "/Sparks").is_playing();
        scraped = scraped || comp<AudioSource>(std::string(kCar) + "/ScrapeSound").is_playing();
    }
    EXPECT_TRUE(squealed);
    EXPECT_TRUE(smoked);
    EXPECT_GE(hit.one_shot_count(), 1) << "the hit sounds";
    EXPECT_TRUE(shaken);
    EXPECT_TRUE(sparked);
    EXPECT_TRUE(scraped);

    // Stopped against the barrier, nothing goes on sliding.
    drive(0, 0, 3);
    EXPECT_FALSE(comp<AudioSource>(std::string(kCar) + "/SkidSound").is_playing());
    EXPECT_FALSE(comp<ParticleSystem>(std::string(kCar) + "/TyreSmoke").is_playing());
}

// Career level 4 hands the player from the first car to a second at its switch point: the win's
// burst goes up over the car that reached the goal, not over the one left at the switch.
TEST_F(DrivingFeedbackTest, TheWinBurstsOverTheCarThatTookOver) {
    rt().prefs().set_int("LevelIndex", 4);
    rt().load_scene("GamPlayPoliceCars");
    rt().run_for(6.5);
    const std::string level = "Levels/CareerLevel4/";
    auto& first = comp<CarController>(level + "PlayerCar");
    ASSERT_TRUE(first.driven());
    drive(1, 0, 1);
    // What the switch point does as the first car drives in, and at the end of its hand-over.
    first.set_enabled(false);
    rt().run_for(0.5);
    comp<game::CarSwitch>(level + "SwitchPoint").ShiftingControls();
    drive(1, 0, 1);
    ASSERT_TRUE(comp<CarController>(level + "SecondCar").driven());

    rt().find_object("Canvas/YouWinPanel")->set_active(true);
    rt().run_for(1.0 / 60);
    EXPECT_TRUE(comp<ParticleSystem>(level + "SecondCar/WinBurst").is_playing());
    EXPECT_FALSE(comp<ParticleSystem>(level + "PlayerCar/WinBurst").is_playing());
}

}  // namespace
}  // namespace qv
