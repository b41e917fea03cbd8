/*
 * Scenes are built in code or read from files, and the exact order in which the runtime calls
 * component hooks is compared with an expected list. A probe component on each watched object
 * appends "label.hook" to a journal held by the test fixture. A test then drives the runtime by
 * hand (entering a scene, running frames, showing, hiding, destroying or switching) and compares
 * the journal, whole or filtered to some hooks. Many tests clear the journal after setup, so the
 * expected list holds just what the step under test caused. Steps between frames take effect
 * either at once or in the next frame, and the checks before and after each frame tell the two
 * apart.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics/box_collider.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "tests/engine/engine_test_support.h"
#include "engine/scene/runtime_options.h"

namespace qv {
namespace {

using engine_test::ContentFixture;
using engine_test::Journal;

// Writes every hook it receives into the test's journal as "label.hook".
class LifecycleProbe : public Component {
public:
    std::string label;
    Journal* journal = nullptr;
    Object* show_in_update = nullptr;  // shown once, from inside this probe's update

    void awake() override { note("awake"); }
    void on_enable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override {
        note("update");
        // The pointer is emptied before set_active runs, so later updates find null and the target
        // is shown a single time. Waking the target happens inside this call, in the middle of the
        // runtime's update pass.
        if (show_in_update) std::exchange(show_in_update, nullptr)->set_active(true);
    }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }
    void on_focus(bool f) override { note(f ? "focus" : "blur"); }
    void on_pause(bool p) override { note(p ? "pause" : "resume"); }
    void on_trigger_enter(Collider& other) override { note("trigger:" + other.object().name); }

    void note(const std::string& what) {
        // Without a journal the hook is dropped silently, so a probe read from a file records
        // nothing until a test attaches one.
        if (journal) journal->push_back(label + "." + what);
    }
    // Binding the label lets a scene file set it by key. The journal is a pointer into the running
    // test and has to be attached in code.
    static void bind(Binder<LifecycleProbe>& b) { b.field("label", &LifecycleProbe::label); }
};
QV_COMPONENT(LifecycleProbe);

std::size_t count_of(const Journal& j, const std::string& entry) {
    return static_cast<std::size_t>(std::count(j.begin(), j.end(), entry));
}

// Entries whose hook is one of `hooks`, for checks that do not care about the others.
Journal only(const Journal& j, std::initializer_list<const char*> hooks) {
    Journal out;
    // The dot is part of the match, so "start" takes "a.start" but would not take "a.restart". The
    // order of the journal is kept.
    for (auto& e : j)
        for (auto* h : hooks)
            if (e.ends_with(std::string(".") + h)) out.push_back(e);
    return out;
}

class JournalFixture : public ::testing::Test {
protected:
    LifecycleProbe& probe(Object& o, const std::string& label) {
        // Label and journal are set after the component has been added, so a hook that ran inside
        // add_component would go unrecorded. On a scene not yet entered, the waking comes later
        // and is recorded in full.
        auto& p = o.add_component<LifecycleProbe>();
        p.label = label;
        p.journal = &journal_;
        return p;
    }

    // Probes keep a raw pointer to this. As a member of the base class it is destroyed after the
    // members of the derived fixtures, so hooks run while rt_ is torn down still have a journal to
    // write to.
    Journal journal_;
};

// Scenes built in code.
class LifecycleTest : public JournalFixture {
protected:
    // Must stay declared before rt_: members are built in order, and rt_ takes its path from this
    // folder. In reverse order at the end, the runtime goes before the folder is removed.
    engine_test::TempDir data_;
    Runtime rt_{{.data_dir = data_.path()}};
};

// Scenes read from a content folder; each test makes its own runtime.
class SceneLifecycleTest : public JournalFixture {
protected:
    // Two scenes, "First" (holding "Old") live, and a probed "Keeper" made persistent in it.
    std::unique_ptr<Runtime> start_with_keeper() {
        content_.build_list({"First", "Second"});
        content_.scene("First", {{{"name", "Old"}}});
        content_.scene("Second", {{{"name", "New"}}});
        // The build list and both scene files have to be on disk by now, because start() reads the
        // list and loads its first entry.
        auto rt = content_.start();
        Object& keeper = rt->create_object("Keeper");
        probe(keeper, "k");
        keeper.make_persistent();
        return rt;
    }

    ContentFixture content_;
};

// There is no process-wide runtime to fall back on: a component knows its own run from the
// moment it joins a live scene, and keeps it after it is destroyed, so a late call still finds
// the run it belonged to. One that has never been in a run says so instead of reading null.
TEST_F(LifecycleTest, AComponentAlwaysKnowsItsOwnRun) {
    Object& live = rt_.create_object("Live");
    auto& joined = probe(live, "joined");  // added to an object already in the run
    Object& holder = rt_.create_object("Holder");
    auto& early = probe(holder, "early");
    EXPECT_EQ(&joined.runtime(), &rt_);
    EXPECT_EQ(&early.runtime(), &rt_);
    // This share keeps the component alive once its object is gone; without it the check after the
    // frame would read freed memory. shared_from_this gives a base pointer, hence the cast.
    std::shared_ptr<LifecycleProbe> alive(std::static_pointer_cast<LifecycleProbe>(
        joined.shared_from_this()));
    live.destroy();
    rt_.frame(1.0 / 60);
    EXPECT_NE(std::find(journal_.begin(), journal_.end(), "joined.destroy"), journal_.end());
    EXPECT_EQ(&alive->runtime(), &rt_) << "still the run it was part of";

    // Built on the stack and never put in a scene, so its component has no run to report.
    Object outside("Outside");
    auto& stray = outside.add_component<LifecycleProbe>();
    EXPECT_THROW(stray.runtime(), std::logic_error);
}

TEST_F(LifecycleTest, EveryCreationStepOfASceneRunsBeforeAnyStartStep) {
    auto scene = std::make_unique<Scene>("Test");
    Object& a = scene->create_object("A");
    Object& b = scene->create_object("B", &a);
    Object& c = scene->create_object("C");
    probe(a, "a");
    probe(b, "b");
    probe(c, "c");

    rt_.enter_scene(std::move(scene));
    // Entering the scene wakes all three at once, the child B between its parent A and the next
    // root C. No start has run, since that needs a frame.
    EXPECT_EQ(only(journal_, {"awake", "start"}), (Journal{"a.awake", "b.awake", "c.awake"}));

    rt_.frame(1.0 / 60);
    EXPECT_EQ(only(journal_, {"awake", "start", "update"}),
              (Journal{"a.awake", "b.awake", "c.awake", "a.start", "b.start", "c.start", "a.update",
                       "b.update", "c.update"}));
    // Three more frames must add no second awake or start for any of the three.
    rt_.run_frames(3);
    for (auto* l : {"a", "b", "c"}) {
        EXPECT_EQ(count_of(journal_, std::string(l) + ".awake"), 1u) << l;
        EXPECT_EQ(count_of(journal_, std::string(l) + ".start"), 1u) << l;
    }
}

TEST_F(SceneLifecycleTest, ASceneLoadedFromAFileWakesEveryObjectBeforeStartingAny) {
    ContentFixture& content = content_;
    content.build_list({"First", "Second"});
    content.scene("First", nlohmann::json::array());
    content.scene(
        "Second",
        {{{"name", "P"},
          {"components", {{{"type", "LifecycleProbe"}, {"label", "p"}}}},
          {"children",
           {{{"name", "Q"}, {"components", {{{"type", "LifecycleProbe"}, {"label", "q"}}}}}}}},
         {{"name", "R"}, {"components", {{{"type", "LifecycleProbe"}, {"label", "r"}}}}}});
    // The steps of ContentFixture::start() are done by hand here, because the journals have to be
    // attached between loading the scene and entering it. Any later and the awake entries would be
    // lost.
    Runtime rt(content.options());
    rt.load_build_list();
    auto scene = rt.loader().load_file(rt.scene_file("Second"), "Second");
    for (auto& root : scene->roots())
        root->walk([&](Object& o) {
            for (auto* p : o.get_components<LifecycleProbe>()) p->journal = &journal_;
        });
    rt.enter_scene(std::move(scene));
    rt.frame(1.0 / 60);
    EXPECT_EQ(only(journal_, {"awake", "start"}),
              (Journal{"p.awake", "q.awake", "r.awake", "p.start", "q.start", "r.start"}));
}

TEST_F(LifecycleTest, AnObjectHiddenInItsSceneWakesAndStartsOnlyWhenFirstShown) {
    auto scene = std::make_unique<Scene>("Test");
    Object& parent = scene->create_object("Parent");
    Object& hidden = scene->create_object("Hidden", &parent);
    // Sets the flag while the scene is still being put together, as a loader would, so the object
    // enters the run already hidden.
    hidden.active_self_for_loader(false);
    probe(hidden, "h");
    rt_.enter_scene(std::move(scene));
    rt_.run_frames(5);
    EXPECT_TRUE(journal_.empty());

    hidden.set_active(true);
    // The creation step runs at once; the start waits for the next frame's update step.
    EXPECT_EQ(journal_, (Journal{"h.awake", "h.enable"}));
    rt_.frame(1.0 / 60);
    EXPECT_EQ(journal_, (Journal{"h.awake", "h.enable", "h.start", "h.update"}));

    journal_.clear();
    hidden.set_active(false);
    rt_.run_frames(2);
    hidden.set_active(true);
    rt_.frame(1.0 / 60);
    // Hiding and showing again repeats neither awake nor start: the disable comes from the hiding,
    // nothing from the two hidden frames, the enable from the showing and the update from the last
    // frame.
    EXPECT_EQ(journal_, (Journal{"h.disable", "h.enable", "h.update"}));
}

TEST_F(LifecycleTest, AChildOfAHiddenParentWakesWhenTheParentIsShown) {
    auto scene = std::make_unique<Scene>("Test");
    Object& parent = scene->create_object("Parent");
    parent.active_self_for_loader(false);
    Object& child = scene->create_object("Child", &parent);
    probe(parent, "p");
    probe(child, "c");
    rt_.enter_scene(std::move(scene));

    child.set_active(false);
    child.set_active(true);  // shown itself, but its parent is still hidden
    rt_.run_frames(2);
    EXPECT_TRUE(journal_.empty());
    EXPECT_FALSE(child.active_in_hierarchy());

    parent.set_active(true);
    rt_.frame(1.0 / 60);
    EXPECT_EQ(only(journal_, {"awake", "start"}),
              (Journal{"p.awake", "c.awake", "p.start", "c.start"}));
}

TEST_F(LifecycleTest, AnObjectShownDuringAnUpdateStartsBeforeItsFirstUpdate) {
    auto scene = std::make_unique<Scene>("Test");
    Object& shower = scene->create_object("Shower");
    Object& late = scene->create_object("Late");
    late.active_self_for_loader(false);
    probe(shower, "s").show_in_update = &late;
    probe(late, "l");
    rt_.enter_scene(std::move(scene));
    rt_.run_frames(3);

    Journal late_hooks;
    for (auto& e : journal_)
        if (e.starts_with("l.")) late_hooks.push_back(e);
    // Three frames give Late two updates, because the frame in which Shower reveals it brings
    // none. Its start still comes before the first of them.
    EXPECT_EQ(late_hooks, (Journal{"l.awake", "l.enable", "l.start", "l.update", "l.update"}));
}

TEST_F(LifecycleTest, ADisabledComponentWakesButStartsOnlyOnceEnabled) {
    auto scene = std::make_unique<Scene>("Test");
    Object& o = scene->create_object("O");
    auto& p = probe(o, "p");
    p.set_enabled(false);
    rt_.enter_scene(std::move(scene));
    rt_.run_frames(3);
    // A disabled component on a shown object is woken, but gets no enable, start or update in
    // three frames.
    EXPECT_EQ(journal_, (Journal{"p.awake"}));

    p.set_enabled(true);
    rt_.frame(1.0 / 60);
    EXPECT_EQ(journal_, (Journal{"p.awake", "p.enable", "p.start", "p.update"}));
}

TEST_F(LifecycleTest, DestructionWaitsForTheEndOfTheFrame) {
    auto scene = std::make_unique<Scene>("Test");
    Object& doomed = scene->create_object("Doomed");
    Object& witness = scene->create_object("Witness");
    probe(doomed, "d");
    probe(witness, "w");
    rt_.enter_scene(std::move(scene));
    rt_.frame(1.0 / 60);
    journal_.clear();

    doomed.destroy();
    EXPECT_TRUE(journal_.empty());
    EXPECT_NE(rt_.find_object("Doomed"), nullptr);
    rt_.frame(1.0 / 60);
    // The doomed object still gets its update in the frame after destroy() was called. Its disable
    // and destroy follow the witness's update, which shows that removal waits until all updates
    // are over.
    EXPECT_EQ(journal_, (Journal{"d.update", "w.update", "d.disable", "d.destroy"}));
    EXPECT_EQ(rt_.find_object("Doomed"), nullptr);
}

TEST_F(LifecycleTest, FocusAndPauseReachAwakeComponentsOnShownObjectsOnly) {
    auto scene = std::make_unique<Scene>("Test");
    Object& shown = scene->create_object("Shown");
    Object& hidden = scene->create_object("Hidden");
    hidden.active_self_for_loader(false);
    probe(shown, "s");
    probe(hidden, "h");
    rt_.enter_scene(std::move(scene));
    // Drops the awake and enable entries written on entering the scene.
    journal_.clear();

    rt_.set_focus(false);
    rt_.set_paused(true);
    rt_.set_paused(true);  // no change, no second call
    rt_.set_paused(false);
    rt_.set_focus(true);
    EXPECT_EQ(journal_, (Journal{"s.blur", "s.pause", "s.resume", "s.focus"}));
}

TEST_F(LifecycleTest, ATriggerEntryReachesEveryComponentOfTheTriggerWithTheEnteringCollider) {
    auto scene = std::make_unique<Scene>("Test");
    Object& goal = scene->create_object("Goal");
    goal.add_component<BoxCollider>().isTrigger = true;
    probe(goal, "g1");
    probe(goal, "g2");
    Object& car = scene->create_object("Car");
    auto& car_collider = car.add_component<BoxCollider>();
    probe(car, "car");
    rt_.enter_scene(std::move(scene));
    journal_.clear();

    // The entry is delivered directly, with no frame or physics step, so the two boxes need not
    // overlap. The car's own probe gets no entry, as the hook goes to the trigger's side.
    rt_.deliver_trigger_enter(goal, car_collider);
    EXPECT_EQ(journal_, (Journal{"g1.trigger:Car", "g2.trigger:Car"}));

    journal_.clear();
    goal.set_active(false);
    rt_.deliver_trigger_enter(goal, car_collider);
    // Hiding the goal writes disable entries of its own, so the journal is filtered instead of
    // being expected empty.
    EXPECT_EQ(only(journal_, {"trigger:Car"}), Journal{});

    // A trigger going at the end of the frame takes no more entries: a pickup that destroys
    // itself when touched pays once, however many bodies touch it in that frame.
    goal.set_active(true);
    goal.destroy();
    rt_.deliver_trigger_enter(goal, car_collider);
    EXPECT_EQ(only(journal_, {"trigger:Car"}), Journal{});
}

TEST_F(SceneLifecycleTest, ASceneSwitchKeepsPersistentObjectsAndTheTimeScale) {
    auto rt = start_with_keeper();
    Object& keeper = *rt->find_object("Keeper");
    probe(*rt->find_object("Old"), "old");
    rt->set_time_scale(0.5);
    // Lets the pending start steps run before the journal is cleared; otherwise they would turn up
    // among the entries of the switch.
    rt->frame(1.0 / 60);
    journal_.clear();

    rt->load_scene("Second");
    EXPECT_EQ(rt->active_scene_name(), "First");  // a load replaces the scene at the frame's end
    rt->frame(1.0 / 60);
    EXPECT_EQ(rt->active_scene_name(), "Second");
    EXPECT_EQ(rt->active_scene_index(), 1);
    // Keeper shows its update and nothing else: a switch neither disables nor destroys a
    // persistent object. Old gets its last update before it is taken down at the end of the same
    // frame.
    EXPECT_EQ(journal_, (Journal{"k.update", "old.update", "old.disable", "old.destroy"}));
    EXPECT_EQ(rt->find_object("Old"), nullptr);
    // Comparing addresses proves that this is the same object and not a copy made for the new
    // scene.
    EXPECT_EQ(rt->find_object("Keeper"), &keeper);
    EXPECT_DOUBLE_EQ(rt->time_scale(), 0.5);

    rt->load_scene(0);
    rt->frame(1.0 / 60);
    EXPECT_EQ(rt->active_scene_name(), "First");
    // The journal was last cleared before the first switch, so this covers both switches: Keeper
    // is not woken again by either.
    EXPECT_EQ(count_of(journal_, "k.awake"), 0u);
}

TEST_F(SceneLifecycleTest, APersistentObjectPutUnderASceneObjectGoesWithThatScene) {
    auto rt = start_with_keeper();
    Object& keeper = *rt->find_object("Keeper");
    keeper.set_parent(rt->find_object("Old"));
    // Taking a parent in the scene ends the persistence at once, without waiting for a frame.
    EXPECT_FALSE(keeper.persistent());
    rt->frame(1.0 / 60);
    EXPECT_EQ(count_of(journal_, "k.update"), 1u);  // once, as a child, not again as a root

    rt->load_scene("Second");
    rt->frame(1.0 / 60);
    EXPECT_EQ(rt->find_object("Keeper"), nullptr);
    EXPECT_EQ(count_of(journal_, "k.destroy"), 1u);
    // One more frame after Keeper is gone, with nothing left to compare: the run has to get
    // through it without the destroyed object.
    rt->frame(1.0 / 60);
}

TEST_F(SceneLifecycleTest, LoadingASceneOutsideTheBuildListIsRefusedAndLogged) {
    ContentFixture& content = content_;
    content.build_list({"First"});
    content.scene("First", nlohmann::json::array());
    // The file for Stray does exist, so the refusal can rest only on its absence from the build
    // list. Index 7 is refused likewise, as the list has a single entry, at index 0.
    content.scene("Stray", nlohmann::json::array());
    auto rt = content.start();
    rt->load_scene("Stray");
    rt->load_scene(7);
    rt->frame(1.0 / 60);
    EXPECT_EQ(rt->active_scene_name(), "First");
    EXPECT_TRUE(rt->log().contains("scene 'Stray' is not in the build list"));
    EXPECT_TRUE(rt->log().contains("no scene at build index 7"));
}

}  // namespace
}  // namespace qv
