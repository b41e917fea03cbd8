/*
 * Checks when a Ref goes from live to empty: after its object is destroyed, after its component
 * alone is destroyed, and after its scene is replaced. Each test starts a runtime on two small
 * scenes, where waking the Manager stores a handle in a static that the tests read. Destruction
 * and scene loads take effect only when a frame runs, so a test makes its request, runs one frame
 * and then looks at the handles. The persistent case runs the same scene load and expects its
 * handles to survive.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "tests/engine/engine_test_support.h"

namespace qv {
namespace {

// Stands for a long-lived controller that publishes itself, as the game's managers do.
class Published : public Component {
public:
    // Static, so it outlives the runtime of any one test; the fixture's destructor empties it to
    // keep an old handle out of the next test.
    static inline Ref<Published> instance;
    int pokes = 0;
    void awake() override { instance = object().get_component_ref<Published>(); }
    void poke() { ++pokes; }
    static void bind(Binder<Published>&) {}
};
QV_COMPONENT(Published);

class HandleTest : public ::testing::Test {
protected:
    HandleTest() {
        content_.build_list({"First", "Second"});
        content_.scene("First", {{{"name", "Manager"},
                                  {"components", {{{"type", "Published"}}}},
                                  {"children", {{{"name", "Child"}}}}}});
        content_.scene("Second", nlohmann::json::array());
        rt_ = content_.start();
    }
    // A destructor's body runs before the members are destroyed, so the handle is emptied while
    // the runtime still exists.
    ~HandleTest() override { Published::instance.reset(); }

    engine_test::ContentFixture content_;
    std::unique_ptr<Runtime> rt_;
};

TEST_F(HandleTest, HandlesToADestroyedObjectReadEmptyOnceTheFrameEnds) {
    Object* manager = rt_->find_object("Manager");
    Ref<Object> object = manager->ref();
    // Child is never destroyed directly; its handle has to empty because its parent goes.
    Ref<Object> child = rt_->find_object("Child")->ref();
    Ref<Published> component = Published::instance;
    ASSERT_TRUE(component);

    manager->destroy();
    // Deferred: everything reads as it was until the end of the frame.
    EXPECT_EQ(object.get(), manager);
    EXPECT_TRUE(child);
    EXPECT_TRUE(component);
    rt_->frame(1.0 / 60);
    EXPECT_TRUE(object.empty());
    EXPECT_TRUE(child.empty());
    EXPECT_TRUE(component.empty());
    EXPECT_EQ(Published::instance.get(), nullptr);
}

TEST_F(HandleTest, ACallThroughAnEmptyHandleDoesNothing) {
    Ref<Published> component = Published::instance;
    rt_->find_object("Manager")->destroy();
    rt_->frame(1.0 / 60);
    bool called = false;
    component.with([&](Published& p) {
        called = true;
        p.poke();
    });
    EXPECT_FALSE(called);
    EXPECT_FALSE(component);
    EXPECT_TRUE(component == nullptr);
}

TEST_F(HandleTest, AStaticInstanceReadsEmptyOnceItsSceneIsReplaced) {
    Published::instance.with([](Published& p) { p.poke(); });
    EXPECT_EQ(Published::instance->pokes, 1);
    rt_->load_scene("Second");
    rt_->frame(1.0 / 60);
    EXPECT_TRUE(Published::instance.empty());
}

TEST_F(HandleTest, ADestroyedComponentReadsEmptyWhileItsObjectLives) {
    Object* manager = rt_->find_object("Manager");
    Ref<Published> component = Published::instance;
    // Only the component goes: the Manager must still be found afterwards, at the same address.
    component->destroy();
    EXPECT_TRUE(component);
    rt_->frame(1.0 / 60);
    EXPECT_TRUE(component.empty());
    EXPECT_EQ(rt_->find_object("Manager"), manager);
    EXPECT_EQ(manager->get_component<Published>(), nullptr);
}

TEST_F(HandleTest, APersistentObjectKeepsItsHandlesAcrossSceneLoads) {
    Object* manager = rt_->find_object("Manager");
    manager->make_persistent();
    Ref<Object> object = manager->ref();
    rt_->load_scene("Second");
    rt_->frame(1.0 / 60);
    EXPECT_EQ(rt_->active_scene_name(), "Second");
    EXPECT_EQ(object.get(), manager);
    EXPECT_TRUE(Published::instance);
    // Finding the child by path shows that it was carried over together with its persistent
    // parent.
    EXPECT_NE(rt_->find_object("Manager/Child"), nullptr);
}

}  // namespace
}  // namespace qv
