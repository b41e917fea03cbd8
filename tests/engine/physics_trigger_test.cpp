#include <nlohmann/json.hpp>

#include "engine/physics/trigger_events.h"
#include "engine/scene/scene_loader.h"
#include "tests/engine/physics_test_support.h"

namespace qv::physics_test {
namespace {

// Hides its own object at the first entry, as a switch point disarms itself.
class HideOnEntry : public Component {
public:
    // Runs while the step's entries are still being handed out, so the trigger changes in the
    // middle of delivery.
    void on_trigger_enter(Collider&) override { object().set_active(false); }
};

class Triggers : public PhysicsWorld {
protected:
    Triggers() {
        rt.trace_sink = [this](const nlohmann::json& line) {
            if (line["kind"] == "trigger") traced.push_back(line);
        };
    }
    // The runtime outlives this class's members; it must not write into them as it goes.
    ~Triggers() override { rt.trace_sink = nullptr; }
    // Lifts a box out of wherever it is and lets it drop again.
    void lift(Object& box, float height) {
        // height is the new y itself and not an offset. The speed is cleared as well, or the box
        // would carry on with what it had.
        Vec3 p = box.transform().position();
        box.transform().set_position({p.x, height, p.z});
        body(box).set_velocity({0, 0, 0});
    }
    std::vector<nlohmann::json> traced;
};

TEST_F(Triggers, AColliderEntersOncePerEntryAndNotAgainWhileItStaysInside) {
    ground();
    Object& goal = trigger("Goal", {0, 1, 0}, {4, 2, 4});
    Object& box = crate("Box", {0, 6, 0});
    rt.run_for(3);
    ASSERT_EQ(entries(goal).size(), 1u);
    EXPECT_EQ(entries(goal)[0].object, "Box");

    rt.run_for(3);  // resting inside
    EXPECT_EQ(entries(goal).size(), 1u);

    lift(box, 10);
    // Long enough for steps without contact, which end the old pair, and too short for the box to
    // fall from 10 to the volume's top at 2. Leaving must add no entry.
    rt.run_for(0.2);
    EXPECT_EQ(entries(goal).size(), 1u);
    rt.run_for(3);  // back down into the volume
    EXPECT_EQ(entries(goal).size(), 2u);
    EXPECT_EQ(traced.size(), 2u);
}

TEST_F(Triggers, AHiddenTriggerReportsNothing) {
    ground();
    Object& goal = trigger("Goal", {0, 1, 0}, {4, 2, 4});
    goal.set_active(false);
    crate("Box", {0, 6, 0});
    rt.run_for(3);
    EXPECT_TRUE(entries(goal).empty());
    EXPECT_TRUE(traced.empty());
}

TEST_F(Triggers, ATriggerShownAgainAroundAColliderReportsItOnce) {
    ground();
    Object& goal = trigger("Goal", {0, 1, 0}, {4, 2, 4});
    goal.set_active(false);
    crate("Box", {0, 6, 0});
    rt.run_for(3);
    // The box already rests inside, so it counts as entering without having crossed the border.
    goal.set_active(true);
    rt.run_for(1);
    EXPECT_EQ(entries(goal).size(), 1u);
}

TEST_F(Triggers, EveryComponentOnTheTriggerGetsTheEnteringColliderWithItsTag) {
    ground();
    Object& coin = trigger("Coin", {0, 1, 0}, {2, 2, 2});
    // trigger() has already added one EntryLog, so the coin now carries two.
    coin.add_component<EntryLog>();
    Object& box = crate("Box", {0, 4, 0});
    box.tag = "Player";
    rt.run_for(2);
    auto logs = coin.get_components<EntryLog>();
    ASSERT_EQ(logs.size(), 2u);
    for (EntryLog* log : logs) {
        ASSERT_EQ(log->entries.size(), 1u);
        EXPECT_EQ(log->entries[0].object, "Box");
        EXPECT_EQ(log->entries[0].tag, "Player");
    }
    // The trace has one line for the pair, however many components were told.
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0]["trigger"], "Coin");
    EXPECT_EQ(traced[0]["collider"], "Box");
}

TEST_F(Triggers, StaticPiecesDoNotEnterTriggers) {
    ground();
    // The goal sits half in the ground and around a wall.
    Object& goal = trigger("Goal", {0, 0, 0}, {6, 4, 6});
    Object& wall = rt.create_object("Wall");
    // Without a RigidBody the wall is static, like the ground. Both overlap the goal, which spans
    // y -2 to 2.
    wall.add_component<BoxCollider>().size = {1, 3, 1};
    rt.run_for(2);
    EXPECT_TRUE(entries(goal).empty());
}

// Traffic passes through coins and goals unseen; a trigger riding on a car moves with it and is
// entered by what catches up with it, but not by the car it rides on.
TEST_F(Triggers, ABodyThatEntersNoTriggersIsNotSeenAndATriggerRidesOnItsCar) {
    ground();
    Object& goal = trigger("Goal", {0, 1, 0}, {4, 2, 4});
    Object& ghost = crate("Ghost", {0, 6, 0});
    body(ghost).entersTriggers = false;
    crate("Box", {3, 6, 3});  // lands beside the goal, outside it
    rt.run_for(3);
    EXPECT_TRUE(entries(goal).empty());

    Object& runner = crate("Runner", {20, 1, 0}, 1000, {2, 1, 4});
    body(runner).entersTriggers = false;
    Object& catch_zone = trigger("CatchZone", {20, 1, 0}, {3, 2, 6});
    catch_zone.set_parent(&runner);
    rt.run_for(1);
    body(runner).set_velocity({0, 0, 10});
    rt.run_for(3);
    EXPECT_TRUE(entries(catch_zone).empty()) << "the car it rides on entered it";
    // A box dropped where the car has come to rest lands in the zone that came along with it.
    const Vec3 at = runner.transform().position();
    EXPECT_GT(at.z, 5);
    crate("Chaser", {at.x, at.y + 4, at.z});
    rt.run_for(1);
    ASSERT_EQ(entries(catch_zone).size(), 1u);
    EXPECT_EQ(entries(catch_zone)[0].object, "Chaser");
}

TEST_F(Triggers, AKinematicBodyMovedIntoATriggerEntersIt) {
    ground();
    Object& goal = trigger("Goal", {0, 1, 0}, {2, 2, 2});
    Object& cart = crate("Cart", {-6, 1, 0});
    body(cart).isKinematic = true;
    for (int i = 0; i < 60; ++i) {
        // Sixty moves of 0.1 bring the cart from x -6 to 0. Its front edge meets the trigger's
        // side at -1 after about 45 of them, and the later moves inside must add no second entry.
        cart.transform().translate({0.1f, 0, 0}, Space::World);
        rt.run_frames(1);
    }
    EXPECT_EQ(entries(goal).size(), 1u);
}

TEST_F(Triggers, ABodyOfSeveralCollidersReportsEachPartThatEnters) {
    Object& gate = trigger("Gate", {0, 0, 10}, {4, 4, 1});
    Object& train = rt.create_object("Train");
    for (auto [name, z] : {std::pair{"Front", 2.f}, std::pair{"Back", -2.f}}) {
        Object& part = rt.create_object(name, &train);
        part.transform().set_local_position({0, 0, z});
        part.add_component<BoxCollider>();
    }
    // The colliders sit on child objects and move with this one body. There is no ground, so
    // gravity is off to keep the train level with the gate.
    auto& rb = train.add_component<RigidBody>();
    rb.useGravity = false;
    // At speed 5 the centre of Front covers the 8 to the gate in 1.6 s and that of Back the 12 in
    // 2.4 s, so both enter within the 4 s but in different steps.
    rb.set_velocity({0, 0, 5});
    rt.run_for(4);
    ASSERT_EQ(entries(gate).size(), 2u);
    EXPECT_EQ(entries(gate)[0].object, "Front");
    EXPECT_EQ(entries(gate)[1].object, "Back");
    EXPECT_LT(entries(gate)[0].step, entries(gate)[1].step);
}

TEST_F(Triggers, ATriggerHiddenByAnEntryHearsNoMoreEntriesOfThatStep) {
    ground();
    Object& point = trigger("SwitchPoint", {0, 1, 0}, {6, 2, 2});
    point.add_component<HideOnEntry>();
    // Both boxes have the same size and start height, so they reach the volume in the same step.
    crate("Left", {-2, 4, 0});
    crate("Right", {2, 4, 0});
    rt.run_for(2);
    EXPECT_FALSE(point.active_self());
    ASSERT_EQ(entries(point).size(), 1u);
    EXPECT_EQ(entries(point)[0].object, "Left");  // the first to join the world goes first
}

TEST_F(Triggers, TriggerEventsRunTheirCallsForCollidersWithTheTag) {
    auto scene = rt.loader().load_json(
        {{"objects",
          {{{"name", "Flag"}, {"active", false}},
           {{"name", "Goal"},
            {"position", {0, 1, 0}},
            {"components",
             {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {4, 2, 4}}},
              {{"type", "TriggerEvents"},
               {"tag", "Player"},
               {"once", true},
               {"onEnter",
                {{{"target", "Flag"},
                  {"component", "GameObject"},
                  {"op", "SetActive"},
                  {"arg", true}}}}}}}},
           {{"name", "Ground"},
            {"position", {0, -0.5, 0}},
            {"components", {{{"type", "BoxCollider"}, {"size", {40, 1, 40}}}}}},
           {{"name", "Stray"},
            {"position", {1, 4, 0}},
            {"components", {{{"type", "BoxCollider"}}, {{"type", "RigidBody"}}}}}}}},
        "scenes/Test.json", "Test");
    rt.enter_scene(std::move(scene));
    rt.run_for(2);
    Object* flag = rt.find_object("Flag");
    EXPECT_FALSE(flag->active_self());  // the stray box is not tagged

    Object& car = crate("Car", {-1, 4, 0});
    car.tag = "Player";
    rt.run_for(2);
    EXPECT_TRUE(flag->active_self());
    // Two bodies entered but the count is 1: the untagged one is left out.
    EXPECT_EQ(rt.find_object("Goal")->get_component<TriggerEvents>()->entries(), 1);
}

}  // namespace
}  // namespace qv::physics_test
