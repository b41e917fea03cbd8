/*
 * Checks where the follow camera stands relative to the driven car, or to a fixed target when one
 * is set. The fixture lays the ground and adds the camera; tests add cars, let things settle, then
 * drive, switch controllers or hide the camera. Positions are compared with a resting point worked
 * out from the component's own height and distance, with tolerances because the camera glides into
 * place over several frames.
 */
#include "engine/render/camera_follow.h"
#include "tests/engine/physics_test_support.h"

namespace qv::physics_test {
namespace {

class Follow : public PhysicsWorld {
protected:
    Follow() {
        ground(2000);
        Object& cam = rt.create_object("Main Camera");
        follow = &cam.add_component<CameraFollow>();
    }
    Vec3 camera() const { return follow->transform().position(); }
    // Where the camera settles behind a car standing still, facing +z.
    Vec3 behind(Object& car) const {
        // The offset is along the world's axes, so it does not fit a car that has turned.
        return car.transform().position() + Vec3{0, follow->height, -follow->distance};
    }
    CameraFollow* follow = nullptr;
};

TEST_F(Follow, TheCameraSitsBehindTheDrivenCarAndKeepsUpWithIt) {
    Object& c = car("Car", {0, 0.5f, 0});
    settle();
    EXPECT_EQ(follow->following(), &c);
    EXPECT_LT(glm::length(camera() - behind(c)), 0.05f);
    // It looks at the car.
    const Vec3 to_car = glm::normalize(c.transform().position() - camera());
    EXPECT_GT(glm::dot(follow->transform().forward(), to_car), 0.99f);

    hold("Vertical", 1, 4);
    // A camera that glides may trail a moving car, so the gap is only held between half and three
    // times the resting distance.
    const float gap = c.transform().position().z - camera().z;
    EXPECT_GT(gap, follow->distance * 0.5f);
    EXPECT_LT(gap, follow->distance * 3.0f);
}

TEST_F(Follow, ASwitchOfCarsGlidesTheViewOverToTheNewCar) {
    Object& a = car("CarA", {-30, 0.5f, 0}, true);
    Object& b = car("CarB", {30, 0.5f, 0}, false);
    settle();
    EXPECT_EQ(follow->following(), &a);

    // Between the two, the view stays with the old car.
    controller(a).set_enabled(false);
    // With both controllers disabled no car is driven, and the view must keep the last one.
    rt.run_for(1);
    EXPECT_EQ(follow->following(), &a);
    EXPECT_LT(glm::length(camera() - behind(a)), 0.1f);

    controller(b).set_enabled(true);
    rt.run_frames(1);
    // The target changes within a single frame, while the position may cover at most 5 m, from -30
    // to -25.
    EXPECT_EQ(follow->following(), &b);
    // No jump: one frame covers only a small part of the 60 m.
    EXPECT_LT(camera().x, -25.0f);
    rt.run_for(3);
    EXPECT_LT(glm::length(camera() - behind(b)), 0.5f);
}

TEST_F(Follow, ACameraShownAgainStartsBehindTheCarInsteadOfGlidingFromWhereItWasLeft) {
    Object& c = car("Car", {0, 0.5f, 0});
    settle();
    follow->object().set_active(false);
    hold("Vertical", 1, 4);
    const Vec3 left_at = camera();
    // Makes sure the car has left the hidden camera far behind; with a small gap, the last check
    // could pass without any jump.
    ASSERT_GT(glm::length(behind(c) - left_at), 20.0f);
    follow->object().set_active(true);
    rt.run_frames(1);
    EXPECT_LT(glm::length(camera() - behind(c)), 0.5f);
}

TEST_F(Follow, AFixedTargetIsFollowedWhateverCarIsDriven) {
    car("Car", {0, 0.5f, 0});
    Object& post = rt.create_object("Post");
    post.transform().set_position({50, 0, 50});
    follow->target = post.ref();
    settle();
    EXPECT_EQ(follow->following(), &post);
    EXPECT_LT(glm::length(camera() - (post.transform().position() +
                                      Vec3{0, follow->height, -follow->distance})),
              0.05f);
}

}  // namespace
}  // namespace qv::physics_test
