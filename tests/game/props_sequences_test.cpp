/*
 * Plays small scenes through the runtime and checks props that change over time or on contact: a
 * cut-scene stepping through shots, an animation trigger and its callbacks, a sound and panel
 * handler, triggers that swap objects, and spinners. Tests describe a scene as JSON, enter it,
 * then play frames, drive into a trigger or call a component method, and read back active states,
 * volumes or rotations. Objects are found by name, so the names in the JSON tie components and
 * checks together. Several tests stop scaled time to show which behaviour follows it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/animator.h"
#include "game/ui/animation_controls_handler.h"
#include "game/ui/animations_controller.h"
#include "game/vehicle/cut_scene_manager.h"
#include "game/vehicle/move_obstacle.h"
#include "game/vehicle/object_activate_deactivate.h"
#include "game/vehicle/particle_controller.h"
#include "game/vehicle/rotate_object.h"
#include "game/vehicle/stunt_controller_enabler.h"
#include "tests/game/props_fixture.h"

namespace qv::game {
namespace {

using testing::Json;
using testing::object;
using testing::PropsFixture;

// --- the cut-scene ------------------------------------------------------------------------------

class CutSceneTest : public PropsFixture {
protected:
    // Builds the names by the same rule as scene() does, so each entry in the director's list
    // matches an object that exists.
    static Json shots(int n) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i) list.push_back("Shot" + std::to_string(i));
        return list;
    }
    // The shots are created hidden, so one that is on has been turned on by the director.
    static Json scene(int n) {
        Json objects = Json::array();
        for (int i = 0; i < n; ++i) objects.push_back(object("Shot" + std::to_string(i), false));
        objects.push_back(
            object("Director", true, {{{"type", "CutSceneManager"}, {"objects", shots(n)}}}));
        return objects;
    }
    // Which shots are on, as a string of 0s and 1s.
    std::string on(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += shown("Shot" + std::to_string(i)) ? '1' : '0';
        return s;
    }
};

TEST_F(CutSceneTest, StepsEveryTwoSecondsAndHoldsTheFourth) {
    enter(scene(5));
    struct Row {
        double at;  // seconds since the scene started
        const char* shots_on;
    };
    // Steps fall at 2, 4 and 6 s, and the rows sample slightly before or after them so that a
    // frame of rounding cannot decide a check. Five shots are given, yet the fifth stays off even
    // at 20 s: the sequence ends at index 3, not at the end of the list.
    const Row timeline[] = {{0, "10000"},    {1.9, "10000"},  {2.05, "01000"}, {3.9, "01000"},
                            {4.05, "00100"}, {6.05, "00010"}, {20, "00010"}};
    for (const Row& r : timeline) {
        // Takes a time since the scene came up, not a gap, so the rows must stay in rising order;
        // an earlier time would ask for a negative number of frames.
        until(r.at);
        EXPECT_EQ(on(5), r.shots_on) << "at " << r.at << " s";
    }
    EXPECT_EQ(comp<CutSceneManager>("Director").currentObjectIndex, 3);
}

TEST_F(CutSceneTest, HoldsWhileTimeIsStopped) {
    enter(scene(4));
    seconds(1);
    rt().set_time_scale(0);
    seconds(30);
    EXPECT_EQ(on(4), "1000");
    rt().set_time_scale(1);
    // Only scaled time counts towards the step: 1 s before the stop and 0.9 s after make 1.9 s,
    // short of 2 s. The next 0.2 s brings it to 2.1 s and the second shot comes on.
    seconds(0.9);
    EXPECT_EQ(on(4), "1000");
    seconds(0.2);
    EXPECT_EQ(on(4), "0100");
}

// The sequence runs up to index 3, which a list of three does not have. The refusal names the
// component and the minimum, while exactly four load without an error.
TEST_F(CutSceneTest, FewerThanFourShotsAreRefusedAtLoad) {
    std::string error = load_error(scene(3));
    EXPECT_NE(error.find("CutSceneManager"), std::string::npos) << error;
    EXPECT_NE(error.find("at least 4"), std::string::npos) << error;
    EXPECT_EQ(load_error(scene(4)), "");
}

// --- the animation trigger
// ------------------------------------------------------------------------

class AnimationTriggerTest : public PropsFixture {
protected:
    // On starts hidden, Off and Hidden start shown, and Plane starts at volume 0, so a later
    // change in these states comes from the component and not from the scene.
    void SetUp() override {
        enter({object("Car"), object("Controls"), object("Skip"), object("Hidden"),
               object("On", false), object("Off"), object("Anim", true, {{{"type", "Animator"}}}),
               object("Music", true, {{{"type", "AudioSource"}}}),
               object("Plane", true, {{{"type", "AudioSource"}, {"volume", 0}}}),
               object("Gate", true,
                      {{{"type", "AnimationsController"},
                        {"Anim", "Anim"},
                        {"Parameter", "Open"},
                        {"ActivateObjects", {"On"}},
                        {"DeactivateObject", {"Off"}},
                        {"GamePlaySound", "Music"},
                        {"AirPlaneSound", "Plane"},
                        {"Controls", "Controls"},
                        {"Obj_Button", "Skip"},
                        {"ObjBtn", "Hidden"}}})});
    }
    AnimationsController& gate() { return comp<AnimationsController>("Gate"); }
};

// ObjBtn names the object hidden here. Obj_Button is a separate field whose object is hidden by
// ObJ_Disable.
TEST_F(AnimationTriggerTest, HidesItsButtonWhenCreated) {
    EXPECT_FALSE(shown("Hidden"));
}

TEST_F(AnimationTriggerTest, TwoDrivesThroughSetTheSameFlagAndNothingElse) {
    // The second pass matters: a trigger that toggled the flag would pass once and then turn it
    // off again.
    for (int i = 0; i < 2; ++i) {
        drive_into("Gate", "Car");
        EXPECT_TRUE(comp<Animator>("Anim").get_bool("Open"));
        // One entry means no flag was set under another name.
        EXPECT_EQ(comp<Animator>("Anim").bools.size(), 1u);
        EXPECT_FALSE(shown("On"));
        EXPECT_TRUE(shown("Off"));
        EXPECT_TRUE(shown("Controls"));
        EXPECT_FLOAT_EQ(comp<AudioSource>("Music").volume, 1);
    }
}

// Calls the callbacks directly, with no animation playing. The St and S calls come before their Et
// and E partners, since each second call is checked by its undoing of the first.
TEST_F(AnimationTriggerTest, AnimationEventsMuteHideAndSwap) {
    gate().LvL6St();
    EXPECT_FLOAT_EQ(comp<AudioSource>("Music").volume, 0);
    EXPECT_FALSE(shown("Controls"));
    gate().LvL6Et();
    EXPECT_FLOAT_EQ(comp<AudioSource>("Music").volume, 1);
    EXPECT_TRUE(shown("Controls"));
    gate().PlaneSoundS();
    EXPECT_FLOAT_EQ(comp<AudioSource>("Plane").volume, 1);
    gate().PlaneSoundE();
    EXPECT_FLOAT_EQ(comp<AudioSource>("Plane").volume, 0);
    gate().ObJ_Disable();
    EXPECT_FALSE(shown("Skip"));
    // This call does the swap of On and Off, which driving through the gate leaves undone.
    gate().AnimationCompleted();
    EXPECT_TRUE(shown("On"));
    EXPECT_FALSE(shown("Off"));
}

TEST_F(PropsFixture, ControlsHandlerMutesTheDriveAndSwitchesTheSpray) {
    enter({object("Panel"), object("Drive", true, {{{"type", "AudioSource"}}}),
           object("Spray", true, {{{"type", "AudioSource"}, {"volume", 0}}}),
           object("Handler", true,
                  {{{"type", "AnimationControlsHandler"},
                    {"gameplay_sound", "Drive"},
                    {"spray_sound", "Spray"},
                    {"control_panel", "Panel"}}})});
    auto& h = comp<AnimationControlsHandler>("Handler");
    // The source has to be playing beforehand, or the check below could not tell a muted source
    // from a stopped one.
    comp<AudioSource>("Drive").play();
    h.GamePlay_Sound_Start();
    EXPECT_FLOAT_EQ(comp<AudioSource>("Drive").volume, 0);
    EXPECT_TRUE(comp<AudioSource>("Drive").is_playing());  // muted, not stopped
    EXPECT_FALSE(shown("Panel"));
    h.Spray_Sound_Start();
    EXPECT_FLOAT_EQ(comp<AudioSource>("Spray").volume, 1);
    h.Spray_Sound_End();
    EXPECT_FLOAT_EQ(comp<AudioSource>("Spray").volume, 0);
    h.GamePlay_Sound_End();
    EXPECT_FLOAT_EQ(comp<AudioSource>("Drive").volume, 1);
    EXPECT_TRUE(shown("Panel"));
}

TEST_F(PropsFixture, StuntEnablerShowsAndHidesItsObject) {
    enter({object("Ramp", false),
           object("Btn", true,
                  {{{"type", "StuntControllerEnabler"}, {"objectToActivate", "Ramp"}}})});
    comp<StuntControllerEnabler>("Btn").ActivateObject();
    EXPECT_TRUE(shown("Ramp"));
    comp<StuntControllerEnabler>("Btn").DeactivateObject();
    EXPECT_FALSE(shown("Ramp"));
}

// --- the caravan trigger
// --------------------------------------------------------------------------

struct VehicleCase {
    const char* tag;
    // True for the exact tag "Caravan" alone. Case matters, so "caravan" is treated like other
    // vehicles.
    bool freezes_and_swaps;
};

class CaravanTest : public PropsFixture, public ::testing::WithParamInterface<VehicleCase> {
protected:
    // The vehicle has a rigid body so that freezing can be read from isKinematic, and gravity is
    // off so that one left unfrozen does not fall during the wait.
    void SetUp() override {
        enter({object("Smoke", false), object("NewCam", false), object("OldCam"),
               object("Shown", false), object("Gone"),
               object("Vehicle", true,
                      {{{"type", "RigidBody"}, {"useGravity", false}}, {{"type", "BoxCollider"}}},
                      {{"tag", GetParam().tag}}),
               object("Station", true,
                      {{{"type", "Object_Activate_Deactivate"},
                        {"ActivateObjects", {"Shown"}},
                        {"DeactivateObject", {"Gone"}},
                        {"Particle", "Smoke"},
                        {"CameraAct", "NewCam"},
                        {"CameraActTwo", "OldCam"}}})});
    }
};

TEST_P(CaravanTest, OnlyACaravanIsFrozenAndSwapsTheSetsTwelveSecondsLater) {
    const bool caravan = GetParam().freezes_and_swaps;
    // Smoke and cameras switch at once for all three tags; the freeze and the delayed swap depend
    // on the tag.
    drive_into("Station", "Vehicle");
    EXPECT_TRUE(shown("Smoke"));
    EXPECT_TRUE(shown("NewCam"));
    EXPECT_FALSE(shown("OldCam"));
    EXPECT_EQ(comp<RigidBody>("Vehicle").isKinematic, caravan);

    // Brackets the 12 s delay. At 11.9 s nothing has swapped for either kind of vehicle; at 12.1 s
    // a caravan's swap is done, while for the others Shown is still hidden and Gone still visible.
    seconds(11.9);
    EXPECT_FALSE(shown("Shown"));
    EXPECT_TRUE(shown("Gone"));
    seconds(0.2);
    EXPECT_EQ(shown("Shown"), caravan);
    EXPECT_EQ(shown("Gone"), !caravan);
}

// The tag doubles as the test name, so a new one must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Vehicles, CaravanTest,
                         ::testing::Values(VehicleCase{"Caravan", true},
                                           VehicleCase{"Player", false},
                                           VehicleCase{"caravan", false}),
                         [](const auto& info) { return std::string(info.param.tag); });

// Keeps the same scene but has its own instantiation, so the test below runs for the caravan tag
// without repeating for the others.
class CaravanEntriesTest : public CaravanTest {};

// Every entry schedules one more swap; the call survives its object being hidden and holds
// while time is stopped.
TEST_P(CaravanEntriesTest, EachEntrySchedulesItsOwnSwap) {
    // In scaled time the entries come at 0 and 5 s, so their swaps fall due at 12 and 17 s. The 60
    // stopped seconds add nothing, and the checks land at 5 + 7.1 = 12.1 s and then at 17.1 s.
    drive_into("Station", "Vehicle");
    seconds(5);
    drive_into("Station", "Vehicle");
    obj("Station").set_active(false);
    rt().set_time_scale(0);
    seconds(60);
    EXPECT_FALSE(shown("Shown"));
    rt().set_time_scale(1);
    seconds(7.1);
    EXPECT_TRUE(shown("Shown"));  // the first entry's swap
    // Undoes the first swap by hand; otherwise the last checks would pass even if the second entry
    // had scheduled nothing.
    obj("Shown").set_active(false);
    obj("Gone").set_active(true);
    seconds(5);
    EXPECT_TRUE(shown("Shown"));  // the second's
    EXPECT_FALSE(shown("Gone"));
}

INSTANTIATE_TEST_SUITE_P(Caravan, CaravanEntriesTest,
                         ::testing::Values(VehicleCase{"Caravan", true}));

TEST_F(PropsFixture, ParticleSwapsOnlyForThePlayer) {
    enter({object("Before"), object("After", false),
           object("Truck", true, {}, {{"tag", "Caravan"}}),
           object("Me", true, {}, {{"tag", "Player"}}),
           object("Zone", true,
                  {{{"type", "ParticleController"},
                    {"FirstParticle", "Before"},
                    {"SecondParticle", "After"}}})});
    // The truck goes first, while both objects are in their starting state; after the player's
    // swap an ignored entry could not be told from a repeated one.
    drive_into("Zone", "Truck");
    EXPECT_TRUE(shown("Before"));
    EXPECT_FALSE(shown("After"));
    drive_into("Zone", "Me");
    EXPECT_FALSE(shown("Before"));
    EXPECT_TRUE(shown("After"));
}

// --- the spinners
// ---------------------------------------------------------------------------------

TEST_F(PropsFixture, ObstacleSpinsInScaledTimeAndTheRotatorPerFrame) {
    enter({object("Obstacle", true, {{{"type", "moveObstacle"}, {"speed", 30}}}),
           object("Fan", true, {{{"type", "RotateObject"}}})});
    // The entry frame already turned each once.
    frames(59);
    // With the entry frame this makes 60 frames. The obstacle turns 30 degrees a second for 1 s;
    // the fan turns half a degree a frame, which also comes to 30.
    EXPECT_NEAR(obj("Obstacle").transform().local_euler_angles().y, 30, 1e-2);
    EXPECT_NEAR(obj("Fan").transform().local_euler_angles().z, 30, 1e-2);

    // Sixty more frames with scaled time stopped separate the two: the obstacle stays at 30, the
    // fan goes on to 60.
    rt().set_time_scale(0);
    frames(60);
    EXPECT_NEAR(obj("Obstacle").transform().local_euler_angles().y, 30, 1e-2);
    EXPECT_NEAR(obj("Fan").transform().local_euler_angles().z, 60, 1e-2);

    // Longer frames spin the obstacle further, not the rotator.
    rt().set_time_scale(1);
    // Calls the runtime directly because frames() is fixed at 1/60 s. Ten frames of 0.1 s are 1 s,
    // so the obstacle gains 30 degrees, but the fan gains 10 times a half, or 5.
    rt().run_frames(10, 0.1);
    EXPECT_NEAR(obj("Obstacle").transform().local_euler_angles().y, 60, 1e-2);
    EXPECT_NEAR(obj("Fan").transform().local_euler_angles().z, 65, 1e-2);
}

}  // namespace
}  // namespace qv::game
