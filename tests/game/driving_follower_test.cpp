#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/vehicle/car_follower.h"
#include "tests/engine/physics_test_support.h"

namespace qv::game {
namespace {

// A road's line as a level lays it: 60 m straight, a bend of `degrees` (positive right) on
// `radius`, 80 m straight, with a point every `step` metres.
std::vector<Vec3> bend_line(float degrees, float radius, float step = 6) {
    std::vector<Vec3> out;
    float x = 0, z = 0, h = 0;
    auto straight = [&](float length) {
        for (float d = step; d <= length + 1e-3f; d += step)
            out.push_back({x + d * std::sin(h), 0.3f, z + d * std::cos(h)});
        x += length * std::sin(h);
        z += length * std::cos(h);
    };
    out.push_back({0, 0.3f, 0});
    straight(60);
    const float turn = glm::radians(degrees), sign = degrees > 0 ? 1.f : -1.f;
    const float cx = x + sign * radius * std::cos(h), cz = z - sign * radius * std::sin(h);
    const int n = std::max(2, static_cast<int>(std::fabs(turn) * radius / step));
    for (int i = 1; i <= n; ++i) {
        const float hh = h + turn * static_cast<float>(i) / static_cast<float>(n);
        out.push_back({cx - sign * radius * std::cos(hh), 0.3f, cz + sign * radius * std::sin(hh)});
    }
    x = out.back().x;
    z = out.back().z;
    h += turn;
    straight(80);
    return out;
}

struct CarKind {
    const char* name;
    float mass;
    float brake_force;
    float grip;  // cornering grip, in g
    friend void PrintTo(const CarKind& c, std::ostream* os) { *os << c.name; }
};

struct BendCase {
    const char* name;
    float degrees;
    float radius;
    friend void PrintTo(const BendCase& c, std::ostream* os) { *os << c.name; }
};

class Follower : public physics_test::PhysicsWorld {
protected:
    Follower() { ground(3000); }

    // A car set on the line's start, driven by a follower along it at up to `kmh`.
    CarFollower& follower_car(const CarKind& kind, const std::vector<Vec3>& line, float kmh) {
        for (std::size_t i = 0; i < line.size(); ++i)
            rt.create_object("WP" + std::to_string(i)).transform().set_position(line[i]);
        Object& o = car(kind.name, {0, 0.5f, 0});
        body(o).mass = kind.mass;
        CarController& c = controller(o);
        c.selfDriven = true;
        c.maxBrakeForce = kind.brake_force;
        c.corneringGrip = kind.grip;
        auto& f = o.add_component<CarFollower>();
        f.speedKmh = kmh;
        for (std::size_t i = 0; i < line.size(); ++i)
            f.points.push_back(rt.find_object("WP" + std::to_string(i))->ref());
        return f;
    }

    // Drives until the car is past the line's end or `seconds` are up; the widest it ran
    // off the line, in metres.
    float drive(CarFollower& f, double seconds) {
        float widest = 0;
        rt.run_for(1.0 / 60);  // the follower takes its line as it starts
        for (double t = 0; t < seconds && f.pilot().remaining() > 0.5f; t += 1.0 / 60) {
            rt.run_for(1.0 / 60);
            widest = std::max(widest, std::fabs(f.pilot().off_line()));
        }
        return widest;
    }
};

const CarKind kPoliceCar{"PoliceCar", 1200, 14000, 1.2f};
// Twice the weight on the same brakes and tyres that give up sooner: it stops in twice the
// distance and slides wide at the police car's bend speed.
const CarKind kHeavyVan{"HeavyVan", 2600, 14000, 0.55f};

class FollowerRoundABend : public Follower,
                           public ::testing::WithParamInterface<std::tuple<CarKind, BendCase>> {};

// Fast on the straight, slow enough for the bend, and on the road (12 m wide) all the way.
TEST_P(FollowerRoundABend, ReachesTheEndKeepingToTheRoad) {
    const auto& [kind, bend] = GetParam();
    const auto line = bend_line(bend.degrees, bend.radius);
    CarFollower& f = follower_car(kind, line, 120);
    const float widest = drive(f, 60);
    EXPECT_LT(f.pilot().remaining(), 0.5f) << "stopped at " << f.pilot().progress() << " of "
                                           << f.pilot().length() << " m";
    EXPECT_LT(widest, 4.f) << "ran this far off the line";
}

INSTANTIATE_TEST_SUITE_P(
    Bends, FollowerRoundABend,
    ::testing::Combine(::testing::Values(kPoliceCar, kHeavyVan),
                       ::testing::Values(BendCase{"Right90R30", 90, 30},
                                         BendCase{"Left120R25", -120, 25},
                                         BendCase{"Right45R100", 45, 100},
                                         BendCase{"Hairpin180R15", 180, 15})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// What the pilot knows of a car it has learnt by driving it: the heavier car on the same
// brakes slows less for them, and its bend speed was found lower.
TEST_F(Follower, LearnsTheCarsBrakingAndGripFromHowItDrives) {
    const auto line = bend_line(90, 30);
    CarFollower& light = follower_car(kPoliceCar, line, 120);
    drive(light, 60);
    const float light_braking = light.pilot().braking(), light_grip = light.pilot().grip();
    light.object().set_active(false);

    CarFollower& heavy = follower_car(kHeavyVan, line, 120);
    drive(heavy, 60);
    EXPECT_LT(heavy.pilot().braking(), light_braking * 0.75f);
    EXPECT_LT(heavy.pilot().grip(), light_grip);
}

// Held to a speed, the follower keeps it on the straight.
TEST_F(Follower, HoldsTheSpeedItIsGiven) {
    CarFollower& f = follower_car(kPoliceCar, bend_line(0.1f, 1000), 40);
    for (int i = 0; i < 60 * 8; ++i) rt.run_for(1.0 / 60);
    const float kmh = controller(f.object()).speed_kmh();
    EXPECT_NEAR(kmh, 40, 4);
}

}  // namespace
}  // namespace qv::game
