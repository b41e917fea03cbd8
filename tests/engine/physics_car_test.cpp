/*
 * Drives cars through a whole runtime with Bullet physics and checks how they stand, steer, brake,
 * jump and respond to being switched on or off. Every test but the last starts from a fixture that
 * lays one flat ground in a fresh world. A test typically drops a car from just above the surface,
 * lets it settle, sets input axes, advances the runtime, then reads the transform, the speed and
 * the wheel states. Cars in one world share the same input axes, so a test with two cars relies on
 * the controllers' switches to choose which one drives. The last test builds its own runtime twice
 * to compare two runs.
 */
#include "tests/engine/physics_test_support.h"
#include "engine/scene/runtime_options.h"

namespace qv::physics_test {
namespace {

class Cars : public PhysicsWorld {
protected:
    // The ground box is 1 thick and centred at y = -0.5, so its top lies at y = 0. It reaches 1500
    // from the centre each way, which leaves room for long drives.
    Cars() { ground(3000); }
    // Straight-line distance with no sign, height included. Reversing therefore counts like
    // driving forward, and a test that cares about direction must check the speed or an axis as
    // well.
    static float travelled(Object& car, Vec3 from) {
        return glm::length(car.transform().position() - from);
    }
};

TEST_F(Cars, ACarGetsABodyAndABoxWhenItsObjectHasNone) {
    Object& c = car("Car", {0, 0.5f, 0});
    // The helper adds only a CarController, so the body and the box must come from it. They are
    // checked before the first step because other tests use the body right after creating a car.
    ASSERT_NE(c.get_component<RigidBody>(), nullptr);
    EXPECT_EQ(body(c).mass, CarController::kDefaultMass);
    ASSERT_NE(c.get_component<BoxCollider>(), nullptr);
    EXPECT_FALSE(c.get_component<BoxCollider>()->isTrigger);
    settle();
    // It stands on its four wheels, its body clear of the road.
    ASSERT_EQ(controller(c).wheels().size(), 4u);
    for (const WheelState& w : controller(c).wheels()) EXPECT_TRUE(w.grounded);
    EXPECT_GT(c.transform().position().y, 0.25f);
    // An up vector with y above 0.999 is less than about 2.6 degrees from vertical.
    EXPECT_GT(c.transform().up().y, 0.999f);
}

struct SwitchCase {
    const char* name;
    bool on;
    // Must be 1 or -1, since the test also uses it as the sign of the expected speed.
    float throttle;
    bool moves;
    friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }
};

class CarSwitchedOnOrOff : public Cars, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(CarSwitchedOnOrOff, RespondsToInputOnlyWhileSwitchedOn) {
    const SwitchCase& c = GetParam();
    Object& o = car("Car", {0, 0.5f, 0}, c.on);
    settle();
    // Taken after settling, so the drop onto the springs does not count as travel.
    const Vec3 start = o.transform().position();
    hold("Vertical", c.throttle, 2);
    if (c.moves) {
        EXPECT_GT(travelled(o, start), 5.0f);
        // Speed is signed: reversing at -30 km/h with throttle -1 gives 30 and passes, while
        // rolling forward under that throttle gives a negative product and fails.
        EXPECT_GT(controller(o).speed_kmh() * c.throttle, 10.0f);  // the way the throttle says
    } else {
        EXPECT_LT(travelled(o, start), 0.05f);
        EXPECT_NEAR(controller(o).speed_kmh(), 0, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Throttle, CarSwitchedOnOrOff,
                         ::testing::Values(SwitchCase{"OnForward", true, 1, true},
                                           SwitchCase{"OnReverse", true, -1, true},
                                           SwitchCase{"OffForward", false, 1, false},
                                           SwitchCase{"OffReverse", false, -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cars, OfTwoCarsOnlyTheSwitchedOnOneMovesAndASwitchHandsOverControl) {
    Object& a = car("CarA", {-5, 0.5f, 0}, true);
    Object& b = car("CarB", {5, 0.5f, 0}, false);
    settle();
    const Vec3 a0 = a.transform().position(), b0 = b.transform().position();
    hold("Vertical", 1, 3);
    EXPECT_GT(travelled(a, a0), 10.0f);
    EXPECT_LT(travelled(b, b0), 0.05f);

    controller(a).set_enabled(false);
    controller(b).set_enabled(true);
    // The axis is already back at 0, but no step has run since, so this is still the speed the car
    // reached under throttle.
    const float a_speed = controller(a).speed_kmh();
    hold("Vertical", 1, 3);
    // The first phase held this car within 0.05 of b0, so the old start point still serves to
    // measure its own drive.
    EXPECT_GT(travelled(b, b0), 10.0f);
    EXPECT_LT(controller(a).speed_kmh(), a_speed - 10);  // slowing down, deaf to the throttle
}

TEST_F(Cars, SwitchedOffWhileMovingACarCoastsAndBrakesToRest) {
    Object& o = car("Car", {0, 0.5f, 0});
    settle();
    rt.input().set_axis("Vertical", 1);
    rt.run_for(3);
    ASSERT_GT(controller(o).speed_kmh(), 40.0f);
    controller(o).set_enabled(false);
    // The throttle is deliberately left at 1 and full steering is added, so the car has to come to
    // rest against both inputs.
    rt.input().set_axis("Horizontal", 1);
    rt.run_for(12);
    EXPECT_NEAR(controller(o).speed_kmh(), 0, 0.5f);
    EXPECT_NEAR(o.transform().position().x, 0, 0.5f);  // nor did it steer
    const Vec3 rest = o.transform().position();
    // A second look after 2 more seconds tells a car that has stopped from one that merely passed
    // through zero speed.
    rt.run_for(2);
    EXPECT_LT(travelled(o, rest), 0.02f);
}

TEST_F(Cars, TheBrakeStopsTheCarSoonerThanLettingGo) {
    // Both runs happen one after the other in the same world, 20 apart in x so that the cars keep
    // clear of each other. Distance is measured along z alone, because the cars face +z and are
    // never steered.
    auto stopping_distance = [this](const char* name, float x, bool brake) {
        Object& o = car(name, {x, 0.5f, 0});
        settle();
        rt.input().set_axis("Vertical", 1);
        rt.run_for(3);
        rt.input().set_axis("Vertical", 0);
        // The measurement starts where the throttle is released, so the run-up is left out.
        const float from = o.transform().position().z;
        if (brake) rt.input().set_axis("Brake", 1);
        while (controller(o).speed_kmh() > 1) rt.run_frames(1);
        rt.input().set_axis("Brake", 0);
        // Without this the first car would answer the throttle meant for the second.
        controller(o).set_enabled(false);
        return o.transform().position().z - from;
    };
    const float braking = stopping_distance("Braking", -10, true);
    const float rolling = stopping_distance("Rolling", 10, false);
    EXPECT_LT(braking, 20.0f);
    EXPECT_GT(rolling, 2 * braking);
}

TEST_F(Cars, SteeringRightTurnsTheCarTowardPlusX) {
    Object& o = car("Car", {0, 0.5f, 0});
    settle();
    rt.input().set_axis("Vertical", 0.6f);
    rt.input().set_axis("Horizontal", 1);
    rt.run_for(0.5);
    // A reference, not a copy. Wheels 0 and 1 are the front pair and 2 and 3 the rear, so only the
    // first two may turn.
    const auto& wheels = controller(o).wheels();
    EXPECT_GT(wheels[0].steer_angle, 5.0f);
    EXPECT_GT(wheels[1].steer_angle, 5.0f);
    EXPECT_EQ(wheels[2].steer_angle, 0.0f);
    EXPECT_EQ(wheels[3].steer_angle, 0.0f);
    rt.run_for(1.5);
    EXPECT_GT(o.transform().position().x, 1.0f);
    // A forward x of 0.3 means the nose has swung about 17 degrees from +z.
    EXPECT_GT(o.transform().forward().x, 0.3f);
}

TEST_F(Cars, WheelsSitAtTheCornersAndRollAsTheCarMoves) {
    Object& o = car("Car", {0, 0.5f, 0});
    settle();
    const CarController& cc = controller(o);
    const auto& w = cc.wheels();
    ASSERT_EQ(w.size(), 4u);
    // Expected order and place of the wheels. The car stands unturned at the origin, so these
    // world x and z values are also offsets from its centre: 1.62 between left and right, 2.7
    // between front and rear.
    const struct {
        bool front, left;
        float x, z;
    } corners[] = {{true, true, -0.81f, 1.35f},
                   {true, false, 0.81f, 1.35f},
                   {false, true, -0.81f, -1.35f},
                   {false, false, 0.81f, -1.35f}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w[i].front, corners[i].front);
        EXPECT_EQ(w[i].left, corners[i].left);
        EXPECT_NEAR(w[i].position.x, corners[i].x, 0.01f);
        EXPECT_NEAR(w[i].position.z, corners[i].z, 0.01f);
        // The wheel's centre is its radius above the road.
        EXPECT_NEAR(w[i].position.y, cc.wheelRadius, 0.02f);
    }
    // Copied out because w refers to the live wheel states, which change as the frames run.
    const float spin_before = w[0].spin_angle;
    rt.input().set_axis("Vertical", 0.3f);
    rt.run_frames(10);
    EXPECT_NE(w[0].spin_angle, spin_before);
    // The angle has to stay in [0, 360): a wheel that has rolled 370 degrees must read 10.
    for (const WheelState& s : w) {
        EXPECT_GE(s.spin_angle, 0.0f);
        EXPECT_LT(s.spin_angle, 360.0f);
    }
}

// What a car stands on, and how close its wheels must sit to that surface.
struct Surface {
    const char* name;
    Vec3 at;
    Vec3 turn;  // degrees
    Vec3 size;
    // Offset of the box from its object's origin, in the object's own frame.
    Vec3 center;
    float mass;  // 0: a static piece
    float tolerance;
    Vec2 car{0, 0};  // where on the top face the car stands, in the piece's frame
    friend void PrintTo(const Surface& s, std::ostream* os) { *os << s.name; }
};

class CarStandingOn : public Cars, public ::testing::WithParamInterface<Surface> {};

// Each wheel's ray meets the top of what is under it exactly: the wheel's centre is its radius
// above that face, straight up the car.
TEST_P(CarStandingOn, ItsWheelsSitTheirRadiusAboveTheTopFace) {
    const Surface& s = GetParam();
    Object& under = rt.create_object("Under");
    under.transform().set_position(s.at);
    under.transform().set_euler_angles(s.turn);
    auto& box = under.add_component<BoxCollider>();
    box.size = s.size;
    box.center = s.center;
    // Only a positive mass adds a body; at 0 the collider stays a static piece.
    if (s.mass > 0) under.add_component<RigidBody>().mass = s.mass;
    const Transform& t = under.transform();
    // World position of the point on the top face where the car stands; the second part of s.car
    // runs along z. For AHeavySlab the centre offset 0.5 plus half the height 0.5 puts it 1 above
    // the origin. It reads the transform on every call, so calling it again after settling follows
    // a body that has moved.
    auto top = [&] {
        return t.position() + t.rotation() * (s.center + Vec3(s.car.x, s.size.y / 2, s.car.y));
    };
    // The car starts level even over a tilted deck and has to settle into the slope. It is
    // switched off so that it stays where it lands.
    Object& o = car("Car", top() + t.up() * 0.5f + Vec3(0, 0.1f, 0), false);
    settle(2);
    const CarController& cc = controller(o);
    ASSERT_EQ(cc.wheels().size(), 4u);
    const Vec3 face = top();  // where a body under the car stands now
    const Vec3 down = -o.transform().up();
    for (const WheelState& w : cc.wheels()) {
        EXPECT_TRUE(w.grounded);
        // Takes the lowest point of the wheel and measures its height above the face along the
        // face's normal. Any point on the face will do as reference, because offsets within the
        // plane add nothing to the dot product.
        EXPECT_NEAR(glm::dot(w.position + down * cc.wheelRadius - face, t.up()), 0, s.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, CarStandingOn,
    ::testing::Values(Surface{"TheGround", {0, -0.5f, 0}, {0, 0, 0}, {3000, 1, 3000}, {0, 0, 0},
                              0, 1e-4f},
                      // Far out on a level's ground: no lower there than at its centre.
                      Surface{"FarOutOnTheGround", {0, -0.5f, 0}, {0, 0, 0}, {3000, 1, 3000},
                              {0, 0, 0}, 0, 1e-4f, {1200, -1300}},
                      Surface{"AHighBlock", {30, 1.5f, 20}, {0, 0, 0}, {20, 3, 20}, {0, 0, 0},
                              0, 1e-4f},
                      Surface{"ATurnedTiltedDeck", {0, 1, 0}, {-6, 35, 0}, {20, 2, 30},
                              {0, 0, 0}, 0, 1e-4f},
                      // A body whose collider sits off its origin: a compound in the world.
                      Surface{"AHeavySlab", {0, 0, 0}, {0, 0, 0}, {20, 1, 20}, {0, 0.5f, 0},
                              50000, 1e-3f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cars, ACarClearsAStuntRampAndLandsOnItsWheels) {
    Object& ramp = rt.create_object("Ramp");
    ramp.transform().set_position({0, 1.5f, 80});
    // The ramp is 12 long and centred on z = 80, so it ends at z = 86; with height 3 and centre
    // 1.5 its base is level with the ground.
    ramp.add_component<RampCollider>().size = {6, 3, 12};
    Object& o = car("Car", {0, 0.5f, 0});
    settle();
    rt.input().set_axis("Vertical", 1);
    bool flew = false;
    float highest = 0;
    // The time limit, which includes the settling second, ends the loop if the car never gets past
    // the ramp.
    while (o.transform().position().z < 160 && rt.clock().time() < 20) {
        rt.run_frames(1);
        int grounded = 0;
        for (const WheelState& w : controller(o).wheels()) grounded += w.grounded;
        // Only counts with all four wheels off the ground beyond the ramp's far end, so a hop on
        // the way up does not pass as a jump.
        if (grounded == 0 && o.transform().position().z > 86) flew = true;
        highest = std::max(highest, o.transform().position().y);
    }
    rt.input().set_axis("Vertical", 0);
    rt.run_for(1);
    EXPECT_TRUE(flew);
    EXPECT_GT(highest, 4.0f);
    EXPECT_GT(o.transform().up().y, 0.99f);
    for (const WheelState& w : controller(o).wheels()) EXPECT_TRUE(w.grounded);
    EXPECT_GT(controller(o).speed_kmh(), 50.0f);
}

TEST_F(Cars, ACarStaysOnItsWheelsThroughFullLockAtSpeed) {
    Object& o = car("Car", {0, 0.5f, 0});
    settle();
    rt.input().set_axis("Vertical", 1);
    rt.run_for(4);
    rt.input().set_axis("Horizontal", 1);
    float lowest_up = 1;
    for (int i = 0; i < 6 * 60; ++i) {
        rt.run_frames(1);
        // Keeps the worst lean of the whole run, since a car that tips and recovers would look
        // fine at the end.
        lowest_up = std::min(lowest_up, o.transform().up().y);
        // Goes from full right straight to full left while the throttle stays at 1. The swap comes
        // after 181 of the 360 frames.
        if (i == 3 * 60) rt.input().set_axis("Horizontal", -1);
    }
    // An up y of 0.97 allows a lean of about 14 degrees.
    EXPECT_GT(lowest_up, 0.97f);
}

TEST_F(Cars, AKinematicCarStandsFrozenWhateverTheInput) {
    Object& o = car("Caravan", {0, 0.5f, 0});
    settle();
    body(o).set_kinematic(true);
    const Vec3 at = o.transform().position();
    hold("Vertical", 1, 2);
    // Exact equality is meant: a frozen car may not drift at all.
    EXPECT_EQ(o.transform().position(), at);

    body(o).set_kinematic(false);
    // The same input now moves the car, which shows that the kinematic state alone had held it.
    hold("Vertical", 1, 2);
    EXPECT_GT(travelled(o, at), 5.0f);
}

TEST_F(Cars, AHiddenCarShownAgainStandsWhereItsTransformSaysAndDrives) {
    Object& o = car("Car", {0, 0.5f, 0});
    settle();
    hold("Vertical", 1, 2);
    o.set_active(false);
    o.transform().set_position({20, 0.5f, 0});
    // The scalar part comes first, so this is no rotation: the car faces +z again, as the last
    // check needs.
    o.transform().set_rotation(Quat{1, 0, 0, 0});
    o.set_active(true);
    settle();
    EXPECT_NEAR(o.transform().position().x, 20, 0.05f);
    // The car was hidden while moving; that speed must not come back with it.
    EXPECT_NEAR(controller(o).speed_kmh(), 0, 0.5f);
    const Vec3 at = o.transform().position();
    hold("Vertical", 1, 2);
    // A signed difference along z, so moving backward or sideways would not pass.
    EXPECT_GT(o.transform().position().z - at.z, 5.0f);
}

// The same inputs on the same binary give the same run, to the last bit.
TEST(CarRuns, AScriptedDriveEndsAtTheSamePlaceEveryTime) {
    auto drive = [] {
        // A new runtime for each call, so nothing from the first drive can carry over into the
        // second.
        Runtime rt;
        rt.set_physics(make_bullet_physics(rt));
        rt.enter_scene(std::make_unique<Scene>("Test"));
        Object& ground = rt.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<BoxCollider>().size = {500, 1, 500};
        for (int i = 0; i < 8; ++i) {
            Object& box = rt.create_object("Box");
            // Lays the boxes in three columns at x = -2, 0 and 2, each one further out: box 4
            // stands at x = 0, z = 34.
            box.transform().set_position({2.f * static_cast<float>(i % 3) - 2, 0.5f, 30.f + i});
            box.add_component<BoxCollider>();
            box.add_component<RigidBody>().mass = 40;
        }
        Object& car = rt.create_object("Car");
        car.transform().set_position({0, 0.5f, 0});
        car.add_component<CarController>();
        rt.run_for(1);
        rt.input().set_axis("Vertical", 1);
        rt.input().set_axis("Horizontal", 0.3f);
        rt.run_for(4);
        rt.input().set_axis("Horizontal", -0.5f);
        rt.run_for(3);
        // Returned as copies, because the car dies with the runtime when the lambda ends.
        return std::pair{car.transform().position(), car.transform().rotation()};
    };
    const auto first = drive();
    const auto second = drive();
    // Compared without tolerance, since even a rounding difference would mean the runs diverged.
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
}

}  // namespace
}  // namespace qv::physics_test
