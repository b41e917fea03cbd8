#include <gtest/gtest.h>

#include <random>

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


// Writes its name to a shared list when updated, so a frame's order can be read back.
class Named : public Component {
public:
    std::vector<std::string>* seen = nullptr;
    std::string label;
    void update() override { seen->push_back(label); }
    static void bind(Binder<Named>&) {}
};
QV_COMPONENT(Named);

// The lists are kept as components come and go rather than built from the tree each frame, so
// the frame's order is held against a fresh walk of the tree after every kind of change:
// objects shown, hidden, added under any parent, moved to another, made persistent, destroyed;
// components added, disabled, enabled; some of it from inside an update.
TEST_F(UpdateWalkTest, UpdatesKeepSceneOrderAsObjectsAndComponentsComeAndGo) {
    std::vector<std::string> seen;
    std::vector<Ref<Object>> objects;
    int made = 0;
    auto named = [&](Object& o) {
        auto& n = o.add_component<Named>();
        n.seen = &seen;
        n.label = o.name + "#" + std::to_string(made++);
    };
    Object& driver = rt_.create_object("Driver");
    auto& switcher = driver.add_component<Switcher>();
    for (int i = 0; i < 6; ++i) {
        Object& o = rt_.create_object("R" + std::to_string(i));
        named(o);
        objects.push_back(o.ref());
    }
    auto expected = [&] {
        std::vector<std::string> out;
        for (Object* r : rt_.roots())
            r->walk([&](Object& o) {
                if (!o.active_in_hierarchy()) return;
                for (auto* n : o.get_components<Named>())
                    if (n->enabled()) out.push_back(n->label);
            });
        return out;
    };

    std::mt19937 random(7);
    auto pick = [&]() -> Object* {
        std::erase_if(objects, [](auto& r) { return !r.get(); });
        if (objects.empty()) return nullptr;
        return objects[random() % objects.size()].get();
    };
    auto change = [&] {
        Object* o = pick();
        if (!o) return;
        switch (random() % 9) {
            case 0: o->set_active(!o->active_self()); break;
            case 1: {
                Object& child = rt_.create_object("C" + std::to_string(made), o);
                named(child);
                objects.push_back(child.ref());
                break;
            }
            case 2: named(*o); break;
            // (A persistent root moved under another object stays in the persistent list too,
            // so it is left where it is.)
            case 3: {
                if (o->persistent()) break;
                Object* to = pick();
                bool cycle = false;
                for (Object* p = to; p; p = p->parent()) cycle |= p == o;
                if (!cycle) o->set_parent(to);
                break;
            }
            case 4:
                if (!o->persistent()) o->set_parent(nullptr);
                break;
            case 5:
                if (random() % 4 == 0) o->destroy();
                break;
            case 6:
                if (auto list = o->get_components<Named>(); !list.empty())
                    list[random() % list.size()]->set_enabled(random() % 2 == 0);
                break;
            case 7:
                if (random() % 8 == 0) o->make_persistent();
                break;
            default: {
                Object& root = rt_.create_object("N" + std::to_string(made));
                named(root);
                objects.push_back(root.ref());
            }
        }
    };
    for (int frame = 0; frame < 300; ++frame) {
        for (int i = random() % 3; i > 0; --i) change();
        // Changes made during the walk show in the next frame.
        switcher.action = [&] {
            for (int i = random() % 3; i > 0; --i) change();
        };
        rt_.frame(1.0 / 60);
        seen.clear();
        auto want = expected();
        switcher.action = {};
        rt_.frame(1.0 / 60);
        ASSERT_EQ(seen, want) << "frame " << frame;
    }
}

}  // namespace
}  // namespace qv
