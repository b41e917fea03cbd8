/*
 * Runs crates, a ball, a ramp and a compound body through the physics world and checks where they
 * end up. Tests place objects, run the simulation for a time or a number of frames, and compare
 * positions within a tolerance. Much of it concerns the link between a transform and its body: the
 * simulation moves the transform, and a position written to the transform moves the body. Others
 * change a piece while the world runs, by making it kinematic, hiding it, resizing it or moving
 * its parent. Resting heights are the height of the supporting surface plus half the height of the
 * piece.
 */
#include <glm/gtc/quaternion.hpp>

#include "tests/engine/physics_test_support.h"

namespace qv::physics_test {
namespace {

using Bodies = PhysicsWorld;

float distance(Vec3 a, Vec3 b) {
    return glm::length(a - b);
}

TEST_F(Bodies, ABodyFallsAndComesToRestOnTheGround) {
    ground();
    Object& box = crate("Box", {2, 5, -3});
    // Half a second of free fall drops the box about 1.2 m, from 5 to about 3.8, and brings it to
    // about 4.9 m/s, so both bounds leave room.
    rt.run_for(0.5);
    EXPECT_LT(box.transform().position().y, 4.0f);
    EXPECT_LT(body(box).velocity().y, -3.0f);

    rt.run_for(4);
    // A unit box stands on its face: its centre half a metre up, where it started in x and z.
    EXPECT_NEAR(distance(box.transform().position(), {2, 0.5f, -3}), 0, 0.02f);
    EXPECT_LT(glm::length(body(box).velocity()), 0.01f);
    EXPECT_TRUE(body(box).sleeping());
}

TEST_F(Bodies, ZeroingVelocityAndAngularVelocityStopsIt) {
    Object& box = crate("Box", {0, 10, 0});
    // Without gravity the velocity carries on unchanged: one second at {3, 0, 1} takes the box
    // from {0, 10, 0} to {3, 10, 1}.
    body(box).useGravity = false;
    body(box).set_velocity({3, 0, 1});
    body(box).set_angular_velocity({0, 2, 0});
    rt.run_for(1);
    EXPECT_NEAR(distance(box.transform().position(), {3, 10, 1}), 0, 0.05f);
    EXPECT_NEAR(body(box).angular_velocity().y, 2, 0.2f);

    body(box).set_velocity({0, 0, 0});
    body(box).set_angular_velocity({0, 0, 0});
    EXPECT_EQ(body(box).velocity(), Vec3(0, 0, 0));
    const Vec3 at = box.transform().position();
    const Quat facing = box.transform().rotation();
    rt.run_for(2);
    EXPECT_LT(distance(box.transform().position(), at), 1e-4f);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared; 1 means the facing has not changed.
    EXPECT_GT(std::fabs(glm::dot(box.transform().rotation(), facing)), 1 - 1e-6f);
}

TEST_F(Bodies, AResetPutsTheBodyWhereItsTransformSaysAndItFallsFromRest) {
    ground();
    Object& box = crate("Box", {10, 2, 30});
    rt.run_for(2);
    // What a car reset does: new height, same x and z, velocities zeroed.
    Vec3 p = box.transform().position();
    // Only the transform is written; the body has to take its new position from there before the
    // next step.
    box.transform().set_position({p.x, 50, p.z});
    body(box).set_velocity({0, 0, 0});
    body(box).set_angular_velocity({0, 0, 0});
    rt.run_frames(1);
    EXPECT_NEAR(box.transform().position().y, 50, 0.01f);
    EXPECT_NEAR(body(box).velocity().y, -9.81f / 60, 0.01f);
    // Falling 49.5 m takes about 3.2 s, which leaves the box nearly two seconds to settle.
    rt.run_for(5);
    EXPECT_NEAR(distance(box.transform().position(), {10, 0.5f, 30}), 0, 0.05f);
}

TEST_F(Bodies, AKinematicBodyIsNotMovedByTheWorld) {
    ground();
    // The shelf is 0.5 high, so its top is at 3.25 and a unit box lying on it has its centre at
    // 3.75.
    Object& shelf = crate("Shelf", {0, 3, 0}, 50, {4, 0.5f, 4});
    body(shelf).isKinematic = true;
    Object& box = crate("Box", {0, 6, 0});
    rt.run_for(3);
    EXPECT_EQ(shelf.transform().position(), Vec3(0, 3, 0));
    // The box lies on the shelf, not on the ground.
    EXPECT_NEAR(box.transform().position().y, 3 + 0.25f + 0.5f, 0.02f);
}

TEST_F(Bodies, MakingABodyKinematicFreezesItAndClearingTheFlagLetsItFallAgain) {
    ground();
    Object& box = crate("Caravan", {0, 20, 0});
    rt.run_for(0.5);
    body(box).set_kinematic(true);
    // The position is read one frame after the flag is set, and must then stay exactly equal for
    // two more seconds.
    rt.run_frames(1);
    const Vec3 frozen = box.transform().position();
    rt.run_for(2);
    EXPECT_EQ(box.transform().position(), frozen);
    EXPECT_EQ(body(box).velocity(), Vec3(0, 0, 0));

    body(box).set_kinematic(false);
    rt.run_for(0.5);
    EXPECT_LT(box.transform().position().y, frozen.y - 0.5f);
}

TEST_F(Bodies, AKinematicBodyMovedByItsTransformPushesBodiesAside) {
    ground();
    Object& pusher = crate("Pusher", {-3, 0.5f, 0}, 50, {1, 1, 3});
    body(pusher).isKinematic = true;
    Object& box = crate("Box", {0, 0.5f, 0});
    rt.run_for(0.5);
    // 120 steps of 0.05 m carry the pusher from x = -3 to 3, with its front face at 3.5. A unit
    // box pushed ahead of that face has its centre at about 4 or beyond, so the bound of 3.5 is
    // loose.
    for (int i = 0; i < 120; ++i) {
        pusher.transform().translate({0.05f, 0, 0}, Space::World);
        rt.run_frames(1);
    }
    EXPECT_NEAR(pusher.transform().position().x, 3, 1e-4f);
    EXPECT_GT(box.transform().position().x, 3.5f);
}

TEST_F(Bodies, AHiddenBodyTakesNoPartAndIsShownAgainAtRestWhereItsTransformSays) {
    ground();
    Object& box = crate("Box", {0, 10, 0});
    rt.run_for(0.5);
    box.set_active(false);
    EXPECT_FALSE(body(box).in_world());
    const Vec3 hidden_at = box.transform().position();
    rt.run_for(1);
    EXPECT_EQ(box.transform().position(), hidden_at);

    // Moved while out of the world, so the new place has to be picked up when the body joins
    // again.
    box.transform().set_position({5, 3, 0});
    box.set_active(true);
    EXPECT_TRUE(body(box).in_world());
    rt.run_frames(1);
    EXPECT_NEAR(distance(box.transform().position(), {5, 3, 0}), 0, 0.01f);
    // The box was falling at about 4.9 m/s when it was hidden. A speed of only 9.81 / 60, about
    // 0.16 m/s, after one frame shows that the old velocity was not kept.
    EXPECT_NEAR(body(box).velocity().y, -9.81f / 60, 0.01f);
    rt.run_for(3);
    EXPECT_NEAR(distance(box.transform().position(), {5, 0.5f, 0}), 0, 0.05f);
}

TEST_F(Bodies, AHiddenStaticPieceTakesNoPartUntilShown) {
    Object& floor = ground();
    floor.set_active(false);
    Object& box = crate("Box", {0, 1, 0});
    rt.run_for(1);
    EXPECT_LT(box.transform().position().y, -2.0f);

    // The box is about 4 m below the floor's level by now and falling fast, so it is put back
    // above it and stopped before the floor is shown.
    box.transform().set_position({0, 1, 0});
    body(box).set_velocity({0, 0, 0});
    floor.set_active(true);
    rt.run_for(2);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
}

TEST_F(Bodies, ABallRollsDownARampTowardItsLowEnd) {
    ground();
    Object& ramp = rt.create_object("Ramp");
    ramp.transform().set_position({0, 1, 0});
    ramp.add_component<RampCollider>().size = {4, 2, 8};
    Object& ball = rt.create_object("Ball");
    // Taking the ramp as centred on its object, it spans z from -4 to 4 and its surface at z = 2
    // is 1.5 high. The ball's underside starts at 1.7, just above it.
    ball.transform().set_position({0, 2, 2});
    ball.add_component<SphereCollider>().radius = 0.3f;
    ball.add_component<RigidBody>().mass = 5;
    rt.run_for(3);
    // The ramp rises toward +z, so the ball ends up beyond its back, at -z.
    EXPECT_LT(ball.transform().position().z, -4.0f);
    EXPECT_NEAR(ball.transform().position().y, 0.3f, 0.05f);
}

TEST_F(Bodies, ChildCollidersMoveWithTheirBody) {
    ground();
    Object& cart = rt.create_object("Cart");
    cart.transform().set_position({0, 4, 0});
    Object& foot = rt.create_object("Foot", &cart);
    foot.transform().set_local_position({0, -1, 0});
    // The cart has no collider of its own; the child's collider is what holds the whole body up.
    foot.add_component<BoxCollider>().size = {2, 1, 2};
    cart.add_component<RigidBody>().mass = 20;
    rt.run_for(3);
    // The foot stands on the ground; the cart's own origin is a metre above it.
    EXPECT_NEAR(foot.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(cart.transform().position().y, 1.5f, 0.02f);
}

TEST_F(Bodies, SizeAndScaleChangedAfterJoiningTakeEffect) {
    ground();
    Object& box = crate("Box", {0, 4, 0});
    // With a height of 3 the box rests with its centre at 1.5, not at the 0.5 of the unit crate it
    // was created as.
    box.get_component<BoxCollider>()->size = {1, 3, 1};
    rt.run_for(3);
    EXPECT_NEAR(box.transform().position().y, 1.5f, 0.02f);

    // Scale multiplies size: 3 times 2 is 6 high, so the resting centre rises from 1.5 to 3. The
    // box grows into the ground and has to be lifted out of it.
    box.transform().set_local_scale({1, 2, 1});
    rt.run_for(2);
    EXPECT_NEAR(box.transform().position().y, 3.0f, 0.05f);
}

// A static piece's pose is taken again only when it or a parent moves: moved either way, it
// is where the next crate lands, and nothing is left where it was.
class MovedPiece : public PhysicsWorld, public ::testing::WithParamInterface<bool> {};

TEST_P(MovedPiece, IsWhereItWasMoved) {
    const bool through_parent = GetParam();
    ground();
    Object& level = rt.create_object("Level");
    Object& shelf = rt.create_object("Shelf", &level);
    shelf.transform().set_local_position({0, 2, 0});
    shelf.add_component<BoxCollider>().size = {2, 1, 2};
    // Lets the world run with the shelf in its first place, so that what follows tests a later
    // move and not the initial placement.
    rt.run_for(0.5);

    // Both branches bring the shelf to {10, 2, 0}: either the parent moves by 10 while the local
    // offset stays {0, 2, 0}, or the shelf moves itself.
    if (through_parent)
        level.transform().set_position({10, 0, 0});
    else
        shelf.transform().set_position({10, 2, 0});
    rt.run_frames(1);
    Object& there = crate("There", {10, 4, 0});
    Object& before = crate("Before", {0, 4, 0});
    rt.run_for(3);
    // The shelf's top is at 2.5, so a crate on it has its centre at 3. The other crate must fall
    // through the old place to the ground, at 0.5.
    EXPECT_NEAR(there.transform().position().y, 3.0f, 0.05f);
    EXPECT_NEAR(before.transform().position().y, 0.5f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Bodies, MovedPiece, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughItsParent" : "Itself"; });

}  // namespace
}  // namespace qv::physics_test
