#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "apps/common/game_app.h"
#include "engine/physics/car_controller.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "engine/ui/ui.h"
#include "tests/support/career_level_one.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Career level 1 of the real content, driven with the on-screen controls alone, as on a phone:
// taps on the gear toggle and a finger held on the gas pedal, no key and no script axis.
class TouchDrivingTest : public test_support::CareerLevelOne {
protected:
    TouchDrivingTest() : CareerLevelOne("qv-touch") {}

    Object& obj(const std::string& path) {
        Object* o = rt().find_object(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    Button& button(const std::string& path) { return *obj(path).get_component<Button>(); }
    // A finger held on a control for `seconds`, then lifted.
    void hold(const std::string& path, double seconds) {
        Button& b = button(path);
        ASSERT_TRUE(obj(path).active_in_hierarchy()) << path;
        b.set_pressed(true);
        rt().run_for(seconds);
        b.set_pressed(false);
    }
    CarController& car() {
        return *obj("Levels/CareerLevel1/PlayerCar").get_component<CarController>();
    }
    float car_z() { return obj("Levels/CareerLevel1/PlayerCar").transform().position().z; }
    std::string speed_text() { return obj("SpeedText").get_component<Text>()->text; }
    std::string shown_speed() {
        return std::to_string(std::lround(std::fabs(car().speed_kmh()))) + " km/h";
    }

    static constexpr const char* kControls = "Canvas/ControllerPanel/";

private:
};

TEST_F(TouchDrivingTest, TheReverseToggleMakesTheGasPedalBackTheCarUpAndDriveTakesItForward) {
    const std::string c = kControls;
    ASSERT_TRUE(obj(c + "Drive").active_self());
    ASSERT_FALSE(obj(c + "Reverse").active_self());
    EXPECT_EQ(speed_text(), "0 km/h");
    const float start_z = car_z();

    // Tapping "D" selects reverse: the toggle now reads "R" and the pedal under it backs up.
    ASSERT_TRUE(button(c + "Drive/DriveToggle").click());
    rt().run_frames(1);
    EXPECT_FALSE(obj(c + "Drive").active_self());
    EXPECT_TRUE(obj(c + "Reverse").active_self());
    EXPECT_EQ(obj(c + "Reverse/ReverseToggle/Label").get_component<Text>()->text, "R");
    // (Not for long: the start has a wall a few metres behind it.)
    Button& back = button(c + "Reverse/GasPedal");
    back.set_pressed(true);
    rt().run_for(1.2);
    EXPECT_LT(car().speed_kmh(), -8);
    EXPECT_LT(car_z(), start_z - 1);
    EXPECT_EQ(speed_text(), shown_speed());
    // Lifted, the pedal lets the throttle go.
    back.set_pressed(false);
    rt().run_frames(1);
    EXPECT_EQ(rt().input().axis("Vertical"), 0);

    // Tapping "R" goes back to drive: the same pedal place now drives forward, braking the
    // backward roll first.
    ASSERT_TRUE(button(c + "Reverse/ReverseToggle").click());
    rt().run_frames(1);
    EXPECT_TRUE(obj(c + "Drive").active_self());
    EXPECT_FALSE(obj(c + "Reverse").active_self());
    const float backed_z = car_z();
    hold(c + "Drive/GasPedal", 4);
    EXPECT_GT(car().speed_kmh(), 20);
    EXPECT_GT(car_z(), backed_z + 5);
    EXPECT_EQ(speed_text(), shown_speed());
}

TEST_F(TouchDrivingTest, ChangingGearUnderAHeldPedalLetsTheThrottleGo) {
    const std::string c = kControls;
    Button& gas = button(c + "Drive/GasPedal");
    gas.set_pressed(true);
    rt().run_for(1);
    EXPECT_EQ(rt().input().axis("Vertical"), 1);
    // The finger that held the forward pedal does not hold the reverse one.
    ASSERT_TRUE(button(c + "Drive/DriveToggle").click());
    rt().run_frames(1);
    EXPECT_EQ(rt().input().axis("Vertical"), 0);
    gas.set_pressed(false);
}

}  // namespace
}  // namespace qv
