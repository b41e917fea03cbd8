/*
 * Checks the vehicle camera controls frame by frame: swapping between menu and close-up, turning
 * by touch drag, bobbing around a starting place, and an orbit camera with zoom and clamped pitch.
 * Each test builds a scene from JSON, feeds touch, wheel or mouse input, runs frames and reads the
 * component's fields or the transforms. Input has to be fed before the frame that should see it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/vehicle/camera_controller.h"
#include "game/vehicle/camera_touch_control.h"
#include "game/vehicle/car_touch_control.h"
#include "game/vehicle/vfx_camera_controller.h"
#include "tests/game/props_fixture.h"

namespace qv::game {
namespace {

using testing::Json;
using testing::object;
using testing::PropsFixture;

class CameraTest : public PropsFixture {};

TEST_F(CameraTest, CarTapAndBackSwapPanelAndCamera) {
    // The close-up camera starts inactive, so the tap has to switch both objects.
    enter({object("Menu"), object("CloseUp", false),
           object("Cams", true,
                  {{{"type", "CameraController"},
                    {"mainMenuPanel", "Menu"},
                    {"newCamera", "CloseUp"}}})});
    auto& c = comp<CameraController>("Cams");
    c.OnCarClicked();
    EXPECT_FALSE(shown("Menu"));
    EXPECT_TRUE(shown("CloseUp"));
    c.OnBackButtonClicked();
    EXPECT_TRUE(shown("Menu"));
    EXPECT_FALSE(shown("CloseUp"));
}

// --- the drag turn -----------------------------------------------------------------------------

struct TouchStep {
    int finger;
    TouchPhase phase;
    float x;
};
struct DragCase {
    const char* name;
    std::vector<TouchStep> steps;  // one frame each
    float expected_yaw;            // degrees, 0..360
    float expected_previous_x;
};

// Yaw is read as 0 to 360, so negative turns wrap. Dragging from 100 to 140 is 40 pixels, a turn
// of -20, read as 340; from 100 to 80 it is +10.
class DragTest : public CameraTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTest, TurnsByTheFirstTouchOnly) {
    enter({object("Rig", true, {{{"type", "CameraTouchControl"}}})});
    for (const auto& s : GetParam().steps) {
        // Only x varies; y stays at 300. In the second-finger case, finger 1 moves by 200 pixels
        // without effect, and finger 0 is still measured from its own 100, giving -10, read as
        // 350.
        rt().input().set_touch({.finger_id = s.finger, .phase = s.phase, .position = {s.x, 300}});
        frames(1);
    }
    EXPECT_NEAR(obj("Rig").transform().euler_angles().y, GetParam().expected_yaw, 1e-3);
    // The remembered x moves on with Began and Moved only. After Stationary at 400 and Ended at
    // 500 it is still 100, and a Moved with no Began is measured from 0, so x = 30 turns by -15.
    EXPECT_FLOAT_EQ(comp<CameraTouchControl>("Rig").previousX, GetParam().expected_previous_x);
}

// rotationSpeed 0.5: a drag of dx pixels turns by -0.5 dx degrees.
INSTANTIATE_TEST_SUITE_P(
    Touches, DragTest,
    ::testing::Values(
        DragCase{"RightDragTurnsNegative",
                 {{0, TouchPhase::Began, 100}, {0, TouchPhase::Moved, 140}},
                 340,
                 140},
        DragCase{"LeftDragTurnsPositive",
                 {{0, TouchPhase::Began, 100}, {0, TouchPhase::Moved, 80}},
                 10,
                 80},
        DragCase{"SecondFingerIgnored",
                 {{0, TouchPhase::Began, 100},
                  {1, TouchPhase::Began, 500},
                  {1, TouchPhase::Moved, 700},
                  {0, TouchPhase::Moved, 120}},
                 350,
                 120},
        DragCase{"MovedWithoutBeganMeasuresFromZero", {{0, TouchPhase::Moved, 30}}, 345, 30},
        DragCase{"StationaryAndEndedChangeNothing",
                 {{0, TouchPhase::Began, 100},
                  {0, TouchPhase::Stationary, 400},
                  {0, TouchPhase::Ended, 500}},
                 0,
                 100}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the bobbing circle ------------------------------------------------------------------------

TEST_F(CameraTest, BobbingFollowsGameTimeAroundTheStartingPlace) {
    enter({object("Car", true, {{{"type", "CarTouchControl"}, {"wobbleAmount", 0.5}}},
                  {{"position", {2, 3, 4}}})});
    auto& c = comp<CarTouchControl>("Car");
    EXPECT_FLOAT_EQ(c.xStart, 2);
    EXPECT_FLOAT_EQ(c.yStart, 3);
    frames(40);
    // Read after the frames have run, so it is the same time the last update used for the sine on
    // x and the cosine on y.
    float t = static_cast<float>(rt().clock().time());
    Vec3 p = obj("Car").transform().local_position();
    EXPECT_NEAR(p.x, 2 + 0.5f * std::sin(t), 1e-5);
    EXPECT_NEAR(p.y, 3 + 0.5f * std::cos(t), 1e-5);
    EXPECT_FLOAT_EQ(p.z, 4);

    // Freezing game time must freeze the bobbing as well; a component using real time would drift
    // during these 30 frames.
    rt().set_time_scale(0);
    frames(30);
    Vec3 held = obj("Car").transform().local_position();
    EXPECT_NEAR(held.x, p.x, 1e-6);
    EXPECT_NEAR(held.y, p.y, 1e-6);
}

// A zero amount must cancel both offsets. The cosine is 1 at time 0, so any leftover amount would
// show on y from the start.
TEST_F(CameraTest, NoWobbleHoldsTheRecordedPlace) {
    enter({object("Car", true, {{{"type", "CarTouchControl"}, {"wobbleAmount", 0}}},
                  {{"position", {2, 3, 4}}})});
    frames(50);
    Vec3 p = obj("Car").transform().local_position();
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.y, 3);
}

// --- the orbit camera --------------------------------------------------------------------------

class OrbitTest : public CameraTest {
protected:
    // The pivots lie at z = 0 and z = 10, so with no rotation the camera's z is 10 times (1 -
    // closeFarLerp).
    void enter_orbit(Json fields = Json::object(), Json rotation = {0, 0, 0}) {
        Json c = {{"type", "VFXCameraController"},
                  {"camera", "Cam"},
                  {"basePivot", "Near"},
                  {"farPivot", "Far"}};
        // Replaces a default of the same name, so a test can override any field of the component.
        for (auto& [k, v] : fields.items()) c[k] = v;
        enter({object("Cam"), object("Near", true, {}, {{"position", {0, 0, 0}}}),
               object("Far", true, {}, {{"position", {0, 0, 10}}}),
               object("Orbit", true, {c}, {{"rotation", rotation}})});
    }
    VFXCameraController& orbit() { return comp<VFXCameraController>("Orbit"); }
};

// Covers wheel values from 0.01 to 120 to show that the size does not scale the step.
class ScrollTest : public OrbitTest, public ::testing::WithParamInterface<float> {};

// One step of 0.1 per frame whatever the wheel's size: 0.6, 0.7, 0.8, 0.9, then exactly 1.
TEST_P(ScrollTest, ReachesOneOnTheFifthFrameOfSix) {
    enter_orbit();
    std::vector<float> seen;
    for (int i = 0; i < 6; ++i) {
        // Fed again on each pass, because the axis value holds for a single frame.
        rt().input().add_frame_axis("Mouse ScrollWheel", GetParam());
        frames(1);
        seen.push_back(orbit().closeFar);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(seen[i], 0.6f + 0.1f * i, 1e-5) << "frame " << i + 1;
        // Rules out reaching the end early through rounding.
        EXPECT_LT(seen[i], 1.f);
    }
    // Compared exactly: adding 0.1 five times to 0.5 in floats may land slightly off 1, and the
    // stored value must not.
    EXPECT_EQ(seen[4], 1.f);
    EXPECT_EQ(seen[5], 1.f);
}

INSTANTIATE_TEST_SUITE_P(WheelSizes, ScrollTest, ::testing::Values(0.01f, 1.f, 120.f));

TEST_F(OrbitTest, ScrollingBackStopsAtZero) {
    enter_orbit();
    // Five steps take 0.5 down to 0; the other three check that it does not go below.
    for (int i = 0; i < 8; ++i) {
        rt().input().add_frame_axis("Mouse ScrollWheel", -1);
        frames(1);
        EXPECT_GE(orbit().closeFar, 0.f);
    }
    EXPECT_EQ(orbit().closeFar, 0.f);
}

TEST_F(OrbitTest, ZoomEasesTheCameraAlongTheTrack) {
    enter_orbit({{"closeFar", 1}});
    // One frame of 1/60 s at scrollSpeed 10: a sixth of the way from 0.5 to 1.
    float expected = 0.5f;
    // 0.5 + 0.5 / 6 is about 0.583, which puts the camera at z of about 4.17. No frames() call is
    // needed because entering the scene already runs one.
    expected += (1 - expected) * (10.f / 60.f);  // the entry frame
    EXPECT_NEAR(orbit().closeFarLerp, expected, 1e-5);
    EXPECT_NEAR(obj("Cam").transform().position().z, 10 * (1 - expected), 1e-4);
    // Five seconds of frames, enough for the easing to close the remaining gap within the
    // tolerance.
    frames(300);
    EXPECT_NEAR(orbit().closeFarLerp, 1, 1e-4);
    EXPECT_NEAR(obj("Cam").transform().position().z, 0, 1e-3);  // at the near pivot
}

TEST_F(OrbitTest, WithoutAMouseItStaysMidwayAndNeverTurns) {
    enter_orbit({}, {10, 30, 0});
    frames(120);
    EXPECT_FLOAT_EQ(orbit().closeFar, 0.5f);
    EXPECT_FLOAT_EQ(orbit().closeFarLerp, 0.5f);
    EXPECT_NEAR(obj("Cam").transform().position().z, 5, 1e-5);
    Vec3 e = obj("Orbit").transform().local_euler_angles();
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 30, 1e-3);
}

TEST_F(OrbitTest, MouseMovesWithoutTheButtonDoNotTurn) {
    enter_orbit();
    rt().input().add_frame_axis("Mouse X", 10);
    rt().input().add_frame_axis("Mouse Y", 5);
    frames(1);
    EXPECT_NEAR(obj("Orbit").transform().local_euler_angles().y, 0, 1e-4);
}

// The maximum is set per case, while the other limit is always 340, or 20 degrees upward.
struct PitchCase {
    const char* name;
    float start_pitch;
    float mouse_y;
    float maximum;
    float expected;
};

class PitchTest : public OrbitTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(PitchTest, PitchIsClampedBetween340AndTheMaximum) {
    const auto& p = GetParam();
    enter_orbit({{"maximumAngle", p.maximum}}, {p.start_pitch, 0, 0});
    // Without button 1 held, the mouse axes do not turn the camera.
    rt().input().set_mouse_button(1, true);
    rt().input().add_frame_axis("Mouse Y", p.mouse_y);
    frames(1);
    // Below 180 the pitch is capped at the maximum: 0 + 2 * 15 = 30 becomes 20. Above 180 it is
    // raised to at least 340: 350 - 20 = 330 becomes 340, and 200 does too. Exactly 180 falls in
    // neither range and stays, and -10 counts as below the maximum, so it stays negative.
    EXPECT_NEAR(orbit().x, p.expected, 1e-3);
}

// rotationAmount 2: the pitch moves by twice the mouse axis.
INSTANTIATE_TEST_SUITE_P(Pitches, PitchTest,
                         ::testing::Values(PitchCase{"InsideStays", 0, 5, 20, 10},
                                           PitchCase{"PastTheMaximumStopsThere", 0, 15, 20, 20},
                                           PitchCase{"ALargerMaximum", 0, 15, 45, 30},
                                           PitchCase{"Exactly180IsLeftAlone", 0, 90, 20, 180},
                                           PitchCase{"Past180FoldsTo340", 0, 100, 20, 340},
                                           PitchCase{"TooFarUpStopsAt340", 350, -10, 20, 340},
                                           PitchCase{"UpwardWithinTheLimitStays", 350, -2, 20, 346},
                                           PitchCase{"BelowZeroIsNotWrapped", 0, -5, 20, -10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrbitTest, YawFollowsMouseXAndRollIsDropped) {
    enter_orbit({}, {10, 30, 25});
    rt().input().set_mouse_button(1, true);
    rt().input().add_frame_axis("Mouse X", 4);
    frames(1);
    EXPECT_NEAR(orbit().x, 10, 1e-3);
    // 30 + 2 * 4 = 38; the pitch keeps its starting 10 because only the X axis moved.
    EXPECT_NEAR(orbit().y, 38, 1e-3);
    Vec3 e = obj("Orbit").transform().local_euler_angles();
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 38, 1e-3);
    // Folds the angle into a range around 0, so a roll read as 359.9995 counts as -0.0005 instead
    // of failing the comparison.
    EXPECT_NEAR(std::fmod(e.z + 180.f, 360.f) - 180.f, 0, 1e-3);
}

}  // namespace
}  // namespace qv::game
