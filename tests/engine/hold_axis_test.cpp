/*
 * Checks that a pressed on-screen button drives an input axis, and that the axis returns to zero
 * when the button is released, hidden or made non-interactable. The fixture puts both components
 * on one object, enters it as a scene and runs a frame; the tests then change the button's state,
 * run frames and read the axis back from the runtime's input. A last test, outside the fixture,
 * expects the loader to throw on a HoldAxis that names no axis.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/ui/hold_axis.h"
#include "engine/ui/ui.h"
#include "tests/engine/engine_test_support.h"
#include "engine/scene/runtime_options.h"

namespace qv {
namespace {

// A pedal: a Button with a HoldAxis, as the level's on-screen controls are built.
class HoldAxisTest : public ::testing::Test {
protected:
    HoldAxisTest() {
        auto scene = std::make_unique<Scene>("Test");
        Object& o = scene->create_object("GasPedal");
        button_ = &o.add_component<Button>();
        pedal_ = &o.add_component<HoldAxis>();
        pedal_->axis = "Vertical";
        pedal_->value = 0.75f;
        pedal_object_ = &o;
        rt_.enter_scene(std::move(scene));
        rt_.run_frames(1);
    }
    float vertical() { return rt_.input().axis("Vertical"); }

    engine_test::TempDir data_;
    // Takes its path from data_ while being constructed, so data_ has to be declared first; it is
    // then also destroyed after the runtime.
    Runtime rt_{{.data_dir = data_.path()}};
    Button* button_ = nullptr;
    HoldAxis* pedal_ = nullptr;
    Object* pedal_object_ = nullptr;
};

TEST_F(HoldAxisTest, HoldsItsAxisWhilePressedAndLetsGoOnRelease) {
    EXPECT_FLOAT_EQ(vertical(), 0);
    button_->set_pressed(true);
    rt_.run_frames(3);
    EXPECT_FLOAT_EQ(vertical(), 0.75f);
    button_->set_pressed(false);
    rt_.run_frames(1);
    EXPECT_FLOAT_EQ(vertical(), 0);
    // Not pressed, it leaves the axis to others (the keyboard, a script).
    rt_.input().set_axis("Vertical", -1);
    // Two frames with the button up must leave -1 alone: the axis is zeroed on release, not on
    // every unpressed frame.
    rt_.run_frames(2);
    EXPECT_FLOAT_EQ(vertical(), -1);
}

TEST_F(HoldAxisTest, LetsGoWhenItsControlIsHiddenOrCannotBePressed) {
    struct Case {
        const char* what;
        std::function<void()> take_away;
    };
    const Case cases[] = {
        {"hidden", [this] { pedal_object_->set_active(false); }},
        {"not interactable", [this] { button_->interactable = false; }},
    };
    // The cases share one pedal, so each pass first undoes what the last one took away. Without
    // that, the second case would begin with the object still hidden.
    for (const Case& c : cases) {
        pedal_object_->set_active(true);
        button_->interactable = true;
        button_->set_pressed(true);
        rt_.run_frames(2);
        ASSERT_FLOAT_EQ(vertical(), 0.75f) << c.what;
        c.take_away();
        rt_.run_frames(1);
        EXPECT_FLOAT_EQ(vertical(), 0) << c.what;
        EXPECT_FALSE(pedal_->holding()) << c.what;
    }
}

TEST(HoldAxisContent, RefusesAPedalWithoutAnAxis) {
    engine_test::TempDir data;
    Runtime rt({.data_dir = data.path()});
    const char* json = R"({"objects": [{"name": "Pedal", "components": [
        {"type": "Button"}, {"type": "HoldAxis", "value": 1}]}]})";
    EXPECT_ANY_THROW(rt.loader().load_json(nlohmann::json::parse(json), "pedal", "Test"));
}

}  // namespace
}  // namespace qv
