#include <gtest/gtest.h>

#include "apps/window/camera_rig.h"
#include "apps/window/drawn_pose.h"
#include "apps/window/frame_clock.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/bullet_physics.h"
#include "engine/physics/car_controller.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "tests/support/temp_folder.h"

namespace qv::window {
namespace {

// A display at a given refresh rate, as a fake clock: the physics steps at a fixed 60 Hz, and
// the car must still be drawn somewhere new on every frame the display shows, with the chase
// camera moving along, whatever the rate; and the game's time keeps pace with the clock's.
class SmoothMotion : public ::testing::Test {
protected:
    // The car is made once the scene is entered, since entering a scene clears what stood
    // before it.
    Object& set_up() {
        rt.set_physics(make_bullet_physics(rt));
        rt.enter_scene(std::make_unique<Scene>("Test"));
        Object& ground = rt.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<BoxCollider>().size = {3000, 1, 3000};
        Object& made = rt.create_object("Car");
        made.transform().set_position({0, 0.5f, 0});
        made.add_component<CarController>();
        return made;
    }

    // Where the renderer draws the car this frame.
    Vec3 drawn() const {
        const Vec3 at = car.transform().position();
        const auto shift = drawn_shift(rt, car);
        return shift ? Vec3(*shift * Vec4(at, 1.f)) : at;
    }

    test_support::TempFolder data{"qv-smooth"};
    Runtime rt{{.data_dir = data.path()}};
    Object& car = set_up();
};

TEST_F(SmoothMotion, TheCarIsDrawnSomewhereNewOnEveryFrameAtAnyRefreshRate) {
    for (const double hz : {30.0, 60.0, 90.0, 120.0}) {
        SCOPED_TRACE(testing::Message() << hz << " Hz");
        FrameClock clock;
        double now = 1000;  // any clock's reading
        clock.restart(now);
        rt.input().set_axis("Vertical", 1);
        for (int i = 0; i < 30; ++i) rt.frame(clock.tick(now += 1 / hz));  // under way
        CameraRig camera;
        Vec3 last = drawn();
        Vec3 last_view = camera.view(rt, 16.f / 9, 0).position;
        int still_transforms = 0;
        Vec3 last_transform = car.transform().position();
        for (int i = 0; i < 2 * static_cast<int>(hz); ++i) {
            const double dt = clock.tick(now += 1 / hz);
            rt.frame(dt);
            const Vec3 at = drawn();
            EXPECT_GT(glm::length(at - last), 1e-3f) << "frame " << i;
            const Vec3 view = camera.view(rt, 16.f / 9, static_cast<float>(dt)).position;
            EXPECT_GT(glm::length(view - last_view), 1e-4f) << "frame " << i;
            // Drawn no more than a step behind the simulation.
            EXPECT_LT(glm::length(at - car.transform().position()),
                      glm::length(car.get_component<RigidBody>()->velocity()) * PhysicsSystem::kFixedStep +
                          1e-3f);
            still_transforms += car.transform().position() == last_transform;
            last_transform = car.transform().position();
            last = at;
            last_view = view;
        }
        // Above 60 Hz some frames take no step, so the transform alone would stand still.
        if (hz > 60) {
            EXPECT_GT(still_transforms, 0);
        }
        rt.input().set_axis("Vertical", 0);
    }
}

TEST_F(SmoothMotion, TenSecondsOfRealTimeAtFiftyHertzAreTenSecondsOfGameTime) {
    FrameClock clock;
    double now = 50;
    clock.restart(now);
    const double game_from = rt.clock().time();
    const long long steps_from = rt.physics()->steps_taken();
    for (int i = 0; i < 500; ++i) rt.frame(clock.tick(now += 0.02));
    EXPECT_NEAR(rt.clock().time() - game_from, 10.0, 1e-6);
    EXPECT_NEAR(static_cast<double>(rt.physics()->steps_taken() - steps_from), 600, 1);
}

TEST(FrameClockTest, AHitchSlowsTheGameAndAFixedStepStaysFixed) {
    FrameClock measured;
    measured.restart(0);
    EXPECT_DOUBLE_EQ(measured.tick(0.5), FrameClock::kMaxFrameSeconds);
    EXPECT_DOUBLE_EQ(measured.measured(), 0.5);
    EXPECT_NEAR(measured.tick(0.52), 0.02, 1e-12);
    FrameClock fixed(1.0 / 30);
    fixed.restart(0);
    EXPECT_DOUBLE_EQ(fixed.tick(0.001), 1.0 / 30);
}

}  // namespace
}  // namespace qv::window

namespace qv::window {
namespace {

// The chase camera is behind the car the player drives, not a self-driven one (traffic) that
// comes before it in the scene.
TEST(ChaseCamera, FollowsThePlayersCarPastSelfDrivenOnes) {
    test_support::TempFolder data{"qv-chase"};
    Runtime rt{{.data_dir = data.path()}};
    rt.set_physics(make_bullet_physics(rt));
    rt.enter_scene(std::make_unique<Scene>("Test"));
    Object& ground = rt.create_object("Ground");
    ground.transform().set_position({0, -0.5f, 0});
    ground.add_component<BoxCollider>().size = {3000, 1, 3000};
    Object& traffic = rt.create_object("Traffic");
    traffic.transform().set_position({50, 0.5f, 0});
    traffic.add_component<CarController>().selfDriven = true;
    Object& player = rt.create_object("Player");
    player.transform().set_position({0, 0.5f, 0});
    player.add_component<CarController>();
    rt.run_frames(10);
    CameraRig camera;
    const Vec3 at = camera.view(rt, 16.f / 9, 0).position;
    EXPECT_LT(std::abs(at.x), 1.f);
    EXPECT_LT(at.z, -5.f);  // behind, as the car faces +z
}

}  // namespace
}  // namespace qv::window
