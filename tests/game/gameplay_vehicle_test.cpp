/*
 * Checks how cars are reset, handed over at a switch point and given the siren, and that content
 * whose car lacks a rigid body is refused. car() builds a car's JSON, the fixtures place such cars
 * in a level, and the tests call component methods or deliver the trigger directly instead of
 * driving there. An enabled CarController marks the car being driven. The hand-over takes that
 * from the arriving car at once and gives it to the next one after three seconds of scaled time,
 * and the siren goes with it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/car_controller.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/animator.h"
#include "engine/scene/registry.h"
#include "game/gameplay/car_reset.h"
#include "game/gameplay/car_reset_fix.h"
#include "game/gameplay/car_switch.h"
#include "game/gameplay/game_manager.h"
#include "game/vehicle/police_siren_sound.h"
#include "tests/game/gameplay_level_scene.h"

namespace qv::game {
namespace {

using testing::level_scene;
using testing::LevelFixture;
using testing::object;
using Json = nlohmann::json;

// The tilt is fixed and uneven on three axes, so a reset that keeps the rotation and one that
// clears it give different results. Passing false for controller_on makes a car that is present
// but not driven.
Json car(const std::string& name, Vec3 at, Json more = Json::array(), bool controller_on = true) {
    Json o = object(name, true,
                    {{{"type", "RigidBody"}},
                     {{"type", "BoxCollider"}},
                     {{"type", "CarController"}, {"enabled", controller_on}}});
    o["position"] = {at.x, at.y, at.z};
    o["rotation"] = {10, 35, 5};
    for (auto& c : more) o["components"].push_back(c);
    return o;
}

void expect_near(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

class VehicleTest : public LevelFixture {
protected:
    RigidBody& body(const char* name) { return comp<RigidBody>(name); }
    // Gives the body speed and spin on three axes, so that expect_at_rest afterwards proves the
    // reset cleared them.
    void moving(const char* name) {
        body(name).set_velocity({3, -2, 8});
        body(name).set_angular_velocity({1, 2, 3});
    }
    void expect_at_rest(const char* name) {
        expect_near(body(name).velocity(), {0, 0, 0});
        expect_near(body(name).angular_velocity(), {0, 0, 0});
    }
};

// Only the height changes, to 50 whatever it was before: 2 and 0.5 both end there. No frame runs
// between the reset and the checks, so it has to take effect at once and gravity cannot blur the
// figures.
TEST_F(VehicleTest, ResetCarsPositionLiftsEveryCarKeepingXZAndRotation) {
    enter_level(
        {{"objects",
          {car("CarA", {10, 2, 30}), car("CarB", {-4, 0.5f, 7}),
           object("Reset", true, {{{"type", "CarReset"}, {"carTransforms", {"CarA", "CarB"}}}})}}});
    // Read back after the level's first frame, so it is the rotation the car has when it is reset,
    // not the authored one.
    const Quat turned = obj("CarA").transform().rotation();
    moving("CarA");
    moving("CarB");
    comp<CarReset>("Reset").ResetCarsPosition();
    expect_near(obj("CarA").transform().position(), {10, 50, 30});
    expect_near(obj("CarB").transform().position(), {-4, 50, 7});
    // Two equal unit quaternions have a dot product of 1; a turn of 90 degrees between them would
    // give about 0.71.
    EXPECT_NEAR(glm::dot(obj("CarA").transform().rotation(), turned), 1.0f, 1e-5)
        << "rotation unchanged";
    expect_at_rest("CarA");
    expect_at_rest("CarB");
}

// The car ends 5 above the spawn point, at 1 + 5 = 6. It faces the world's forward although the
// spawn point is turned by 90 degrees, so only the point's position is used.
TEST_F(VehicleTest, ResetCarPutsTheCarUprightAboveTheSpawnPointAtRest) {
    Json spawn = object("Spawn");
    spawn["position"] = {0, 1, 0};
    spawn["rotation"] = {0, 90, 0};
    enter_level(
        {{"objects",
          {spawn, car("Car", {25, 3, -9}, {{{"type", "CarResetFix"}, {"spawnPoint", "Spawn"}}})}}});
    moving("Car");
    comp<CarResetFix>("Car").ResetCar();
    expect_near(obj("Car").transform().position(), {0, 6, 0});
    expect_near(obj("Car").transform().forward(), kForward);
    expect_near(obj("Car").transform().up(), kUp);
    expect_at_rest("Car");
}

// --- switch points ---------------------------------------------------------------------------

class SwitchTest : public VehicleTest {
protected:
    void SetUp() override {
        // Next starts with its controller off and Finish starts hidden, so the tests can see both
        // change.
        auto extra = Json::array(
            {car("Arriving", {0, 0, 0}), car("Next", {50, 0, 0}, Json::array(), false),
             object("Switch", true,
                    {{{"type", "CarSwitch"}, {"Car", "Next"}, {"FinishTrigger", "Finish"}}}),
             object("Finish", false), object("Bystander", true, {{{"type", "BoxCollider"}}})});
        // Index 0 is Arriving, so that car has to stay first in the array above.
        extra[0]["tag"] = "Player";
        enter_level(level_scene(extra));
    }
    void drive_in(const char* who) {
        // Hands the event straight to the switch, so where the cars stand plays no part and the
        // immediate effects can be checked without running a frame.
        rt().deliver_trigger_enter(obj("Switch"), comp<BoxCollider>(who));
    }
    CarController& controller(const char* name) { return comp<CarController>(name); }
};

TEST_F(SwitchTest, ThePlayersCarHandsOverThreeSecondsLaterAlthoughTheSwitchIsHidden) {
    drive_in("Arriving");
    EXPECT_FALSE(active("Switch"));
    EXPECT_TRUE(active("Finish"));
    EXPECT_FALSE(controller("Arriving").enabled()) << "the arriving car no longer responds";
    EXPECT_FALSE(controller("Next").enabled());
    rt().run_frames(1);
    EXPECT_EQ(comp<Animator>("Transition").playing(), "Fade") << "the screen transition plays";
    // With the frame before it this makes about 2.92 s, just short of the hand-over; the 0.15 s
    // that follow bring it to about 3.07 s.
    rt().run_for(2.9);
    EXPECT_FALSE(controller("Next").enabled());
    rt().run_for(0.15);
    EXPECT_TRUE(controller("Next").enabled());
}

TEST_F(SwitchTest, AnyOtherColliderDisarmsTheSwitchPoint) {
    drive_in("Bystander");
    EXPECT_FALSE(active("Switch"));
    EXPECT_FALSE(active("Finish"));
    drive_in("Arriving");  // the switch point is gone; nothing is handed over
    // Longer than the three-second delay, so a hand-over wrongly begun by the second entry would
    // show.
    rt().run_for(4);
    EXPECT_TRUE(controller("Arriving").enabled());
    EXPECT_FALSE(controller("Next").enabled());
    EXPECT_FALSE(active("Finish"));
}

TEST_F(SwitchTest, PauseHoldsTheHandOver) {
    drive_in("Arriving");
    // Time stops before a frame has run, so none of the delay has passed. The ten seconds count
    // for nothing, and the full three are still due afterwards.
    rt().set_time_scale(0);
    rt().run_for(10);
    EXPECT_FALSE(controller("Next").enabled());
    rt().set_time_scale(1);
    rt().run_for(3.05);
    EXPECT_TRUE(controller("Next").enabled());
}

// --- the siren button ------------------------------------------------------------------------

// The siren button reaches the car being driven: not the level's parked car, nor the cars of
// the levels not shown.
TEST_F(VehicleTest, TheSirenSoundsOnlyOnTheDrivenCar) {
    auto siren = [](Json c) {
        c["components"].push_back({{"type", "PoliceSirenSound"}});
        return c;
    };
    // Driven and Parked carry the same siren and differ in their controller, which is on for one
    // and off for the other. That is what the button has to go by.
    Json shown = object("Shown", true);
    shown["children"] = {siren(car("Driven", {0, 0, 0})),
                         siren(car("Parked", {6, 0, 0}, Json::array(), false))};
    Json other = object("Other", true);
    // A list of one written as such: a braced json of one json is that json under clang.
    other["children"] = Json::array({siren(car("Elsewhere", {0, 0, 40}))});
    enter_level(level_scene({shown, other}, {{"Levels", {"L0", "Shown", "Other"}}}));
    // Other is written as active, so starting the level must have hidden it. If it were shown,
    // Elsewhere would have an enabled controller too and the test would prove nothing.
    ASSERT_FALSE(active("Other"));
    comp<GameManager>("GM").ToggleSiren();
    EXPECT_TRUE(comp<PoliceSirenSound>("Shown/Driven").isSirenOn);
    EXPECT_FALSE(comp<PoliceSirenSound>("Shown/Parked").isSirenOn);
    EXPECT_FALSE(comp<PoliceSirenSound>("Other/Elsewhere").isSirenOn);
    comp<GameManager>("GM").ToggleSiren();
    EXPECT_FALSE(comp<PoliceSirenSound>("Shown/Driven").isSirenOn);
}

// After a switch point the siren button still speaks for the player's car: during the hand-over
// the car the player arrived in, then the car that took over, which a sounding siren follows;
// and during the win, when no car is driven, the car that won.
class SwitchSirenTest : public VehicleTest {
protected:
    void SetUp() override {
        const Json siren = {{"type", "PoliceSirenSound"}};
        Json level = object("Level", true);
        level["children"] = {
            car("Arriving", {0, 0, 0}, Json::array({siren})),
            car("Next", {50, 0, 0}, Json::array({siren}), false),
            object("Switch", true,
                   {{{"type", "CarSwitch"}, {"Car", "Next"}, {"FinishTrigger", "Finish"}}}),
            object("Finish", false)};
        level["children"][0]["tag"] = "Player";
        // The cars are children of the level object, so lookups go by path, as in Level/Next.
        enter_level(level_scene(Json::array({level}), {{"Levels", {"L0", "Level"}}}));
    }
    bool on(const char* car) {
        return comp<PoliceSirenSound>(std::string("Level/") + car).isSirenOn;
    }
    // Presses go through the GameManager, which has to pick the car itself; the tests never tell
    // it which one.
    void press() { comp<GameManager>("GM").ToggleSiren(); }
    void drive_in() {
        rt().deliver_trigger_enter(obj("Level/Switch"), comp<BoxCollider>("Level/Arriving"));
    }
};

TEST_F(SwitchSirenTest, ASirenOnForTheFirstCarFollowsThePlayerAndCanBeTurnedOff) {
    press();
    ASSERT_TRUE(on("Arriving"));
    drive_in();
    // Just past the three seconds, so the hand-over is done and the siren has moved with it.
    rt().run_for(3.1);
    EXPECT_FALSE(on("Arriving")) << "left behind, it would sound for good";
    EXPECT_TRUE(on("Next"));
    press();
    EXPECT_FALSE(on("Next"));
    EXPECT_FALSE(on("Arriving"));
}

// Arriving has lost its controller and Next has not got one yet, so no enabled controller points
// to a car here. The third press leaves the siren on, and 1.0 + 2.1 = 3.1 s later it has passed to
// Next.
TEST_F(SwitchSirenTest, DuringTheHandOverTheButtonActsOnTheCarThePlayerArrivedIn) {
    drive_in();
    rt().run_for(1.0);
    press();
    EXPECT_TRUE(on("Arriving"));
    press();
    EXPECT_FALSE(on("Arriving"));
    press();
    rt().run_for(2.1);
    EXPECT_FALSE(on("Arriving"));
    EXPECT_TRUE(on("Next"));
}

TEST_F(SwitchSirenTest, DuringTheWinTheButtonActsOnTheCarThatWon) {
    drive_in();
    rt().run_for(3.1);
    // With this neither car has an enabled controller, yet the button must still reach Next and
    // not fall back to Arriving.
    comp<CarController>("Level/Next").set_enabled(false);  // the win panel stops the driving
    press();
    EXPECT_TRUE(on("Next"));
    EXPECT_FALSE(on("Arriving"));
    press();
    EXPECT_FALSE(on("Next"));
}

// --- refused content -------------------------------------------------------------------------

TEST_F(VehicleTest, CarsWithoutARigidBodyAreRefusedAtLoad) {
    // One row for each way a car is named: in a list held by another object, and as the object the
    // component sits on.
    struct Refused {
        const char* name;
        std::vector<Json> objects;
        const char* message;
    } cases[] = {
        {"reset list",
         {object("Prop"),
          object("Reset", true, {{{"type", "CarReset"}, {"carTransforms", {"Prop"}}}})},
         "car 'Prop' in carTransforms has no RigidBody"},
        {"reset fix",
         {object("Prop", true, {{{"type", "CarResetFix"}}})},
         "CarResetFix sits on 'Prop', which has no RigidBody"},
    };
    for (const auto& c : cases) {
        try {
            // Calls the loader directly, because the refusal has to come from loading, before a
            // scene is entered.
            rt().loader().load_json({{"objects", c.objects}}, "Level.json", "Level");
            ADD_FAILURE() << "accepted: " << c.name;
        } catch (const SceneError& e) {
            // Looks for the message as a part of the whole, so the error may carry other text
            // around it.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace qv::game
