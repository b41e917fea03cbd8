#include "engine/input/input.h"
#include "tests/game/gameplay_fixture.h"

namespace qv::game {
namespace {

using testing::LevelFixture;

// The key hint of the driving controls, on the devices a player may have.
struct HintCase {
    const char* device;
    bool keyboard;
    bool touched_before;  // a finger on the screen before the controls come up
    bool shown;           // from the frame the controls come up
};

class KeyboardHintTest : public LevelFixture, public ::testing::WithParamInterface<HintCase> {
protected:
    void enter() {
        nlohmann::json hint = {
            {"name", "Hint"},
            {"components",
             {{{"type", "Text"}, {"text", "Arrows / WASD drive, Space brakes"}},
              {{"type", "KeyboardHint"}, {"hintText", "."}}}}};
        nlohmann::json controls = {{"name", "Controls"}, {"active", false}, {"children", {hint}}};
        enter_level({{"objects", {controls}}});
    }
    bool hint_shown() { return comp<Text>("Hint").enabled(); }
};

TEST_P(KeyboardHintTest, ShownOnlyWithAKeyboardUntilAFingerTouches) {
    const HintCase& c = GetParam();
    rt().input().set_has_keyboard(c.keyboard);
    if (c.touched_before) rt().input().note_touch_screen();
    enter();
    // Decided as the controls come up, before any frame draws them.
    obj("Controls").set_active(true);
    EXPECT_EQ(hint_shown(), c.shown);
    rt().run_frames(2);
    EXPECT_EQ(hint_shown(), c.shown);
    // The first finger on the screen takes it away for good.
    rt().input().note_touch_screen();
    rt().run_frames(1);
    EXPECT_FALSE(hint_shown());
    obj("Controls").set_active(false);
    obj("Controls").set_active(true);
    rt().run_frames(1);
    EXPECT_FALSE(hint_shown());
}

// The hint stands where the car's tail is: it fades once the player drives, or after six
// seconds up, and does not come back for the level.
TEST_F(KeyboardHintTest, FadesOnceThePlayerDrivesOrAfterAFewSeconds) {
    rt().input().set_has_keyboard(true);
    struct Row {
        const char* name;
        const char* axis;  // pressed 1 s after the controls come up, or none
        double fading_at, gone_at;  // seconds after the controls come up
    };
    const Row rows[] = {{"throttle", "Vertical", 1.25, 1.75},
                        {"steering", "Horizontal", 1.25, 1.75},
                        {"nothing pressed", nullptr, 6.25, 6.75}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        rt().input().set_axis("Vertical", 0);
        rt().input().set_axis("Horizontal", 0);
        enter();
        obj("Controls").set_active(true);
        rt().run_for(1);
        EXPECT_TRUE(hint_shown());
        if (r.axis) rt().input().set_axis(r.axis, 1);
        rt().run_for(r.fading_at - 1);
        EXPECT_TRUE(hint_shown());
        EXPECT_LT(comp<Text>("Hint").color.a, 1);
        rt().run_for(r.gone_at - r.fading_at);
        EXPECT_FALSE(hint_shown());
        rt().input().set_axis("Vertical", 0);
        rt().input().set_axis("Horizontal", 0);
        obj("Controls").set_active(false);
        obj("Controls").set_active(true);
        rt().run_frames(2);
        EXPECT_FALSE(hint_shown());
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, KeyboardHintTest,
                         ::testing::Values(HintCase{"Desktop", true, false, true},
                                           HintCase{"DesktopTouchedEarlier", true, true, false},
                                           HintCase{"Phone", false, false, false}),
                         [](const auto& info) { return std::string(info.param.device); });

}  // namespace
}  // namespace qv::game
