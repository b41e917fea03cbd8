/*
 * Runs a Runtime frame by frame and counts how often update and late_update reach a component:
 * inherited, overloaded, loaded from JSON, or on an object hidden or shown halfway through a
 * frame. Switcher makes that last change by carrying out an action from its own update, so its
 * object has to be created before the counted one for the walk to reach it first.
 */
#include <gtest/gtest.h>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "tests/engine/engine_test_support.h"
#include "engine/scene/runtime_options.h"

namespace qv {
namespace {

// The frame walks only components whose class declares update or late_update; these check
// that the classes that do are never left out, however they come by the hook.
class CountingBase : public Component {
public:
    int updates = 0;
    int late_updates = 0;
    void update() override { ++updates; }
    void late_update() override { ++late_updates; }
    static void bind(Binder<CountingBase>&) {}
};
QV_COMPONENT(CountingBase);

// Declares neither hook itself, so a check of the class's own members alone would leave it out.
class InheritsTheHooks : public CountingBase {
public:
    static void bind(Binder<InheritsTheHooks>&) {}
};
QV_COMPONENT(InheritsTheHooks);

// An overloaded name cannot be told apart, so it is walked.
class OverloadedUpdate : public Component {
public:
    int updates = 0;
    void update() override { ++updates; }
    void update(int times) { updates += times; }
    static void bind(Binder<OverloadedUpdate>&) {}
};
QV_COMPONENT(OverloadedUpdate);

// Shows, hides or disables another component's object from inside its own update.
class Switcher : public Component {
public:
    std::function<void()> action;
    void update() override {
        // The action is emptied before it is called, so it runs in one frame only and cannot undo
        // what a test sets afterwards.
        if (action) std::exchange(action, {})();
    }
    static void bind(Binder<Switcher>&) {}
};
QV_COMPONENT(Switcher);

class UpdateWalkTest : public ::testing::Test {
protected:
    engine_test::TempDir data_;
    // Declared after data_ because it takes the folder's path when built and has to be destroyed
    // before the folder.
    Runtime rt_{{.data_dir = data_.path()}};
};

TEST_F(UpdateWalkTest, ClassesThatInheritOrOverloadTheirHooksAreUpdated) {
    Object& o = rt_.create_object("O");
    auto& inherited = o.add_component<InheritsTheHooks>();
    auto& overloaded = o.add_component<OverloadedUpdate>();
    rt_.run_frames(3);
    EXPECT_EQ(inherited.updates, 3);
    EXPECT_EQ(inherited.late_updates, 3);
    EXPECT_EQ(overloaded.updates, 3);
}

TEST_F(UpdateWalkTest, LoadedComponentsAreUpdatedLikeAddedOnes) {
    // The component is made from its type string here, not through add_component, and must reach
    // the walk all the same.
    auto scene = rt_.loader().load_json(
        {{"objects", {{{"name", "O"}, {"components", {{{"type", "InheritsTheHooks"}}}}}}}}, "test",
        "Test");
    rt_.enter_scene(std::move(scene));
    rt_.run_frames(2);
    EXPECT_EQ(rt_.find_object("O")->get_component<InheritsTheHooks>()->updates, 2);
}

TEST_F(UpdateWalkTest, AHiddenOrDisabledComponentIsSkippedFromThatMomentOn) {
    Object& first = rt_.create_object("First");
    auto& switcher = first.add_component<Switcher>();
    Object& second = rt_.create_object("Second");
    auto& counted = second.add_component<CountingBase>();
    rt_.run_frames(2);
    ASSERT_EQ(counted.updates, 2);

    switcher.action = [&] { second.set_active(false); };
    // The action runs in the first of these three frames, before the walk gets to Second, so both
    // counts stay at 2.
    rt_.run_frames(3);
    EXPECT_EQ(counted.updates, 2);  // not even in the frame it was hidden
    EXPECT_EQ(counted.late_updates, 2);

    second.set_active(true);
    rt_.run_frames(1);
    EXPECT_EQ(counted.updates, 3);

    switcher.action = [&] { counted.set_enabled(false); };
    rt_.run_frames(2);
    EXPECT_EQ(counted.updates, 3);
    counted.set_enabled(true);
    rt_.run_frames(1);
    EXPECT_EQ(counted.updates, 4);
}

TEST_F(UpdateWalkTest, AComponentShownDuringTheWalkIsUpdatedFromTheNextFrame) {
    Object& first = rt_.create_object("First");
    auto& switcher = first.add_component<Switcher>();
    Object& second = rt_.create_object("Second");
    auto& counted = second.add_component<CountingBase>();
    rt_.run_frames(1);
    // Hidden between frames and followed by a whole frame without it, so the count is still 1 when
    // the next walk begins.
    second.set_active(false);
    rt_.run_frames(1);

    switcher.action = [&] { second.set_active(true); };
    // Single frames tell the one in which Second is shown, count still 1, from the one after it,
    // count 2.
    rt_.frame(1.0 / 60);
    EXPECT_EQ(counted.updates, 1);
    rt_.frame(1.0 / 60);
    EXPECT_EQ(counted.updates, 2);
}

}  // namespace
}  // namespace qv
