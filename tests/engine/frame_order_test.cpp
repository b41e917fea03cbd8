#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/physics/box_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "tests/engine/engine_test_support.h"
#include "engine/scene/runtime_options.h"

namespace qv {
namespace {

using engine_test::Journal;

class OrderProbe : public Component {
public:
    Journal* journal = nullptr;
    // Runs once, inside the first update after it is set.
    std::function<void()> on_first_update;

    void update() override {
        note("update");
        // The exchange empties the member before the call, so later updates do not repeat it and
        // the callback could set a new one.
        if (on_first_update) std::exchange(on_first_update, {})();
    }
    void late_update() override { note("late_update"); }
    void on_trigger_enter(Collider& other) override { note("trigger"); }
    void on_destroy() override { note("destroy:" + object().name); }
    void note(const std::string& s) {
        if (journal) journal->push_back(s);
    }
    Routine after_a_frame() {
        // The note lies behind the wait, so it marks when the runtime resumes the routine, not
        // when it is started.
        co_await next_frame();
        note("routine");
    }
    static void bind(Binder<OrderProbe>&) {}
};
QV_COMPONENT(OrderProbe);

// A world that only says when it is stepped, and finds one trigger entry per step.
class StepRecorder : public PhysicsSystem {
public:
    // The journal is held by reference and must outlive this object.
    StepRecorder(Runtime& rt, Journal& j) : rt_(rt), journal_(j) {}
    void step(double) override {
        journal_.push_back("physics");
        // Physics is noted before the entry is delivered, so the trigger entry follows it. Until
        // both pointers are set, a step notes only itself.
        if (trigger && entering) rt_.deliver_trigger_enter(*trigger, *entering);
    }
    Object* trigger = nullptr;
    Collider* entering = nullptr;

private:
    Runtime& rt_;
    Journal& journal_;
};

TEST(FrameOrderTest, AFrameRunsItsStepsInTheDocumentedOrder) {
    engine_test::ContentFixture content;
    content.build_list({"First", "Second"});
    content.scene("First", nlohmann::json::array());
    content.scene("Second", nlohmann::json::array());
    Journal journal;  // outlives the runtime, whose shutdown still runs destruction hooks
    auto rt = content.start();
    auto physics = std::make_unique<StepRecorder>(*rt, journal);
    // Taken before the move, because physics is empty afterwards; the test still needs the
    // recorder to set its trigger pair.
    StepRecorder& world = *physics;
    rt->set_physics(std::move(physics));
    rt->trace_sink = [&](const nlohmann::json& line) {
        if (line["kind"] == "scene")
            journal.push_back("switch:" + line["scene"].get<std::string>());
    };

    Object& main = rt->create_object("Main");
    auto& probe = main.add_component<OrderProbe>();
    probe.journal = &journal;
    main.add_component<BoxCollider>().isTrigger = true;
    Object& doomed = rt->create_object("Doomed");
    doomed.add_component<OrderProbe>().journal = &journal;
    Object& car = rt->create_object("Car");
    auto& car_collider = car.add_component<BoxCollider>();
    rt->frame(1.0 / 60);  // start steps done; the frame under test is the next one

    // Drops what the warm-up frame logged. The trigger pair is set only now, so no entry was
    // delivered during that frame.
    journal.clear();
    world.trigger = &main;
    world.entering = &car_collider;
    rt->main_queue().post([&] { journal.push_back("queue"); });
    rt->after_unscaled(0, [&] { journal.push_back("timer"); });
    probe.start_routine(probe.after_a_frame());
    probe.invoke(0, [&] { journal.push_back("invoke"); });
    // Both requests come from Main's update yet must wait: Doomed still gets its own update and
    // late_update, and the scene switches last.
    probe.on_first_update = [&] {
        doomed.destroy();
        rt->load_scene("Second");
    };
    rt->frame(1.0 / 60);

    // Two probes give the paired update and late_update entries. Doomed goes by request, then Main
    // goes with its scene, before the switch is traced. Car has no probe and leaves no entry.
    EXPECT_EQ(journal, (Journal{"queue", "timer", "physics", "trigger", "update", "update",
                                "late_update", "late_update", "routine", "invoke", "destroy:Doomed",
                                "destroy:Main", "switch:Second"}));
}

TEST(FrameOrderTest, WorkPostedByAQueuedCallbackWaitsForTheNextFrame) {
    engine_test::TempDir data;
    Journal journal;
    Runtime rt({.data_dir = data.path()});
    rt.main_queue().post([&] {
        journal.push_back("first");
        // Posted while the queue is being run; a queue drained until empty would log both words in
        // the first frame.
        rt.main_queue().post([&] { journal.push_back("second"); });
    });
    rt.frame(1.0 / 60);
    EXPECT_EQ(journal, (Journal{"first"}));
    rt.frame(1.0 / 60);
    EXPECT_EQ(journal, (Journal{"first", "second"}));
}

TEST(FrameOrderTest, NoPhysicsStepRunsWhileTimeStandsStill) {
    engine_test::TempDir data;
    Journal journal;
    Runtime rt({.data_dir = data.path()});
    rt.set_physics(std::make_unique<StepRecorder>(rt, journal));
    rt.set_time_scale(0);
    rt.run_frames(5);
    EXPECT_TRUE(journal.empty());
    rt.set_time_scale(1);
    // One frame gives exactly one step, so the five frames at scale zero are not caught up.
    rt.frame(1.0 / 60);
    EXPECT_EQ(journal, (Journal{"physics"}));
}

}  // namespace
}  // namespace qv
