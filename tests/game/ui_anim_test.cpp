#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/prefs/preferences.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui.h"
#include "engine/input/input.h"
#include "engine/ui/drag_axis.h"
#include "game/menu/worn_mark.h"
#include "game/vehicle/steering_setup.h"
#include "game/ui/close_with.h"
#include "game/ui/panel_manager.h"
#include "game/ui/typewriter_ui.h"
#include "tests/game/props_fixture.h"

namespace qv::game {
namespace {

using testing::Json;
using testing::object;
using testing::PropsFixture;

// --- panels -----------------------------------------------------------------------------------

class PanelTest : public PropsFixture {
protected:
    // A test's fields are copied in last, so they override the defaults of the same name. Home is
    // authored at scale 2, which lets the tests tell its authored size from the 1 that a growing
    // panel ends at.
    void enter_panels(Json fields = Json::object()) {
        Json c = {{"type", "PanelManager"}, {"panels", {"Home", "Shop", "Settings"}}};
        for (auto& [k, v] : fields.items()) c[k] = v;
        enter({object("Home", true, {}, {{"scale", {2, 2, 2}}}), object("Shop"), object("Settings"),
               object("UI", true, {c})});
    }
    PanelManager& panels() { return comp<PanelManager>("UI"); }
    float scale(const std::string& n) { return obj(n).transform().local_scale().x; }
};

TEST_F(PanelTest, StartsWithPanelZeroAtItsAuthoredScale) {
    enter_panels();
    EXPECT_TRUE(shown("Home"));
    EXPECT_FALSE(shown("Shop"));
    EXPECT_FALSE(shown("Settings"));
    EXPECT_EQ(panels().currentPanelIndex, 0);
    EXPECT_FLOAT_EQ(scale("Home"), 2);
}

TEST_F(PanelTest, RequestsOutsideTheListOrForTheCurrentPanelDoNothing) {
    enter_panels();
    // 0 is the current panel, -1 and 3 lie just outside the list of three, and 100 is far outside.
    for (int index : {0, -1, 3, 100}) {
        panels().SwitchPanel(index);
        // Long enough for a whole change, so one started by mistake would be visible in the
        // checks.
        frames(60);
        EXPECT_EQ(panels().currentPanelIndex, 0) << index;
        EXPECT_TRUE(shown("Home")) << index;
        EXPECT_FLOAT_EQ(scale("Home"), 2) << index;
        EXPECT_FALSE(shown("Shop")) << index;
        EXPECT_FALSE(shown("Settings")) << index;
    }
}

// 0.5 s a half at 60 frames a second: 30 frames of shrinking, then 30 of growing.
TEST_F(PanelTest, ChangeShrinksTheOldPanelThenGrowsTheNewOne) {
    enter_panels();
    panels().SwitchPanel(2);
    EXPECT_FLOAT_EQ(scale("Home"), 2);  // the first step is at progress 0
    frames(15);
    EXPECT_NEAR(scale("Home"), 1, 1e-4);  // halfway down, linear by default
    // The index changes together with the swap, not with the request, so halfway through the
    // shrink it still names the old panel.
    EXPECT_EQ(panels().currentPanelIndex, 0);
    frames(15);
    EXPECT_FALSE(shown("Home"));
    EXPECT_TRUE(shown("Settings"));
    EXPECT_EQ(panels().currentPanelIndex, 2);
    EXPECT_GT(scale("Home"), 0);  // hidden at the last scale reached, not reset
    EXPECT_FLOAT_EQ(scale("Settings"), 0);
    frames(15);
    EXPECT_NEAR(scale("Settings"), 0.5, 1e-4);
    frames(15);
    EXPECT_FLOAT_EQ(scale("Settings"), 1);
}

TEST_F(PanelTest, ChangingBackGrowsPanelZeroFromZeroToOne) {
    enter_panels();
    panels().SwitchPanel(2);
    // A change takes 60 frames, so the first one is over before the next is requested.
    frames(70);
    panels().SwitchPanel(0);
    frames(30);
    EXPECT_TRUE(shown("Home"));
    EXPECT_FALSE(shown("Settings"));
    EXPECT_FLOAT_EQ(scale("Home"), 0);
    std::vector<float> growing;
    // Samples after each frame so that the check below can demand a strict rise; a frame that
    // stalled or jumped back would fail.
    for (int i = 0; i < 30; ++i) {
        frames(1);
        growing.push_back(scale("Home"));
    }
    for (std::size_t i = 1; i < growing.size(); ++i) EXPECT_GT(growing[i], growing[i - 1]);
    EXPECT_FLOAT_EQ(growing.back(), 1);  // not back to its authored 2
}

TEST_F(PanelTest, NoTransitionTimeSwapsAtOnce) {
    enter_panels({{"transitionSpeed", 0}});
    panels().SwitchPanel(1);
    // No frame has been played since the call: with a transition time of 0 the whole change
    // happens inside SwitchPanel.
    EXPECT_FALSE(shown("Home"));
    EXPECT_TRUE(shown("Shop"));
    EXPECT_FLOAT_EQ(scale("Shop"), 1);
    EXPECT_EQ(panels().currentPanelIndex, 1);
}

TEST_F(PanelTest, AuthoredCurveShapesEachHalf) {
    // Holds at full size for the first half of each half, then drops at once.
    enter_panels({{"transitionCurve", {{0, 0}, {0.5, 0}, {0.51, 1}, {1, 1}}}});
    panels().SwitchPanel(1);
    // A half lasts 30 frames. Frame 14 is at progress 0.47, where the curve is still 0 and the
    // panel keeps its scale of 2; frame 18 is at 0.6, past the jump at 0.51, where the curve is 1
    // and the scale is 0.
    frames(14);
    EXPECT_FLOAT_EQ(scale("Home"), 2);
    frames(4);
    EXPECT_FLOAT_EQ(scale("Home"), 0);
}

TEST_F(PanelTest, StopsWhileTimeIsStopped) {
    enter_panels();
    panels().SwitchPanel(1);
    frames(10);
    rt().set_time_scale(0);
    frames(1);  // applies the time gathered up to the last scaled frame
    float held = scale("Home");
    // More frames than a whole change needs, so the shrink would have finished if it ran on
    // unscaled time.
    frames(100);
    EXPECT_FLOAT_EQ(scale("Home"), held);
    EXPECT_TRUE(shown("Home"));
}

TEST_F(PropsFixture, PanelManagerWithoutPanelsIsRefusedAtLoad) {
    std::string error =
        load_error({object("UI", true, {{{"type", "PanelManager"}, {"panels", Json::array()}}})});
    EXPECT_NE(error.find("at least one panel"), std::string::npos) << error;
}

// --- the typewriter -------------------------------------------------------------------------

class TypewriterTest : public PropsFixture {
protected:
    void enter_label(const std::string& text, Json fields, const char* label = "Text") {
        Json c = {{"type", "typewriterUI"}};
        for (auto& [k, v] : fields.items()) c[k] = v;
        enter({object("Label", true, {{{"type", label}, {"text", text}}, c})});
    }
    // What the label shows at the start and after each further `step` seconds.
    std::vector<std::string> watch(int steps, double step, const std::string& label = "Text") {
        // Any label other than "Text" is read as a RichText component, so the value must match the
        // one given to enter_label; a missing component throws.
        auto read = [&] {
            return label == "Text" ? comp<Text>("Label").text : comp<RichText>("Label").text;
        };
        std::vector<std::string> seen{read()};
        for (int i = 0; i < steps; ++i) {
            seconds(step);
            seen.push_back(read());
        }
        return seen;
    }
};

TEST_F(TypewriterTest, UnderscoreCursorShownDuringTheDelayAndRidingTheText) {
    enter_label("Go!", {{"leadingChar", "_"},
                        {"leadingCharBeforeDelay", true},
                        {"delayBeforeStart", 1},
                        {"timeBtwChars", 0.5}});
    EXPECT_EQ(comp<typewriterUI>("Label").writer, "Go!");
    // The samples are 0.5 s apart. The first letter arrives as the 1 s delay ends, the others at
    // 1.5 and 2 s, and the cursor goes one interval after the last letter, at 2.5 s.
    EXPECT_EQ(watch(6, 0.5),
              (std::vector<std::string>{"_", "_", "G_", "Go_", "Go!_", "Go!", "Go!"}));
}

TEST_F(TypewriterTest, NoCursorBeforeTheDelayUnlessAskedFor) {
    enter_label("Hi", {{"leadingChar", "<|"}, {"delayBeforeStart", 0.5}, {"timeBtwChars", 0.5}});
    // A cursor may be longer than one character and is removed whole. Without
    // leadingCharBeforeDelay the label is blank until the delay ends.
    EXPECT_EQ(watch(4, 0.5), (std::vector<std::string>{"", "H<|", "Hi<|", "Hi", "Hi"}));
}

// The zero-length delay passes on the frame after the start; then one every 0.1 s.
TEST_F(TypewriterTest, DefaultsTypeACharacterEveryTenthOfASecond) {
    enter_label("abc", {});
    EXPECT_EQ(watch(3, 0.1), (std::vector<std::string>{"", "a", "ab", "abc"}));
}

TEST_F(TypewriterTest, AnEmptyLabelTypesNothing) {
    struct Row {
        bool before_delay;
        std::vector<std::string> seen;
    };
    // Samples fall at 0, 0.6, 1.2 and 1.8 s. With the cursor asked for, it shows during the 1 s
    // delay and is gone by 1.2 s, as there is no letter for it to follow.
    const Row rows[] = {{true, {"_", "_", "", ""}}, {false, {"", "", "", ""}}};
    for (const Row& r : rows) {
        enter_label("", {{"leadingChar", "_"},
                         {"leadingCharBeforeDelay", r.before_delay},
                         {"delayBeforeStart", 1}});
        EXPECT_EQ(watch(3, 0.6), r.seen) << "before delay: " << r.before_delay;
    }
}

TEST_F(TypewriterTest, MultiByteCharactersAreNeverCutInHalf) {
    // "é" is two bytes, "€" three, "🚓" four.
    enter_label("é€🚓", {{"leadingChar", "▌"}, {"delayBeforeStart", 0.25}, {"timeBtwChars", 0.5}});
    EXPECT_EQ(watch(4, 0.5), (std::vector<std::string>{"", "é▌", "é€▌", "é€🚓▌", "é€🚓"}));
}

TEST_F(TypewriterTest, RichTextLabelTypesToo) {
    enter_label("<b>ok</b>", {{"delayBeforeStart", 0.25}, {"timeBtwChars", 0.5}}, "RichText");
    auto seen = watch(9, 0.5, "RichText");
    // Tags are typed out like ordinary characters: four have appeared by the sample at 2 s, giving
    // "<b>o".
    EXPECT_EQ(seen[1], "<");
    EXPECT_EQ(seen[4], "<b>o");
    EXPECT_EQ(seen.back(), "<b>ok</b>");
}

TEST_F(TypewriterTest, BothLabelsTypeTheirOwnText) {
    enter({object("Label", true,
                  {{{"type", "Text"}, {"text", "plain"}},
                   {{"type", "RichText"}, {"text", "<i>rich</i>"}},
                   {{"type", "typewriterUI"}, {"timeBtwChars", 0.05}}})});
    // The longer text has 11 characters, about 0.55 s at 0.05 s each, so both labels are finished
    // well before this ends.
    seconds(2);
    EXPECT_EQ(comp<Text>("Label").text, "plain");
    EXPECT_EQ(comp<RichText>("Label").text, "<i>rich</i>");
}

// A level with an objective of its own is shown as the scene starts, before or after the
// panel's typewriter has taken the scene's text, or later still: the panel types the level's.
TEST_F(PropsFixture, ALevelsObjectiveIsTypedWhenTheLevelIsShown) {
    struct Row {
        const char* name;
        bool level_first, shown_at_load;
    };
    const Row rows[] = {{"listed before the label", true, true},
                        {"listed after the label", false, true},
                        {"shown while the scene's text is typing", false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Json label = object("Label", true,
                            {{{"type", "Text"}, {"text", "Drive to the goal"}},
                             {{"type", "typewriterUI"}, {"timeBtwChars", 0.05}}});
        Json level = object("Level", r.shown_at_load,
                            {{{"type", "LevelObjective"},
                              {"ObjectiveText", "Label"},
                              {"text", "Catch it"}}});
        enter(r.level_first ? Json::array({level, label}) : Json::array({label, level}));
        seconds(0.3);
        if (!r.shown_at_load) {
            EXPECT_TRUE(comp<Text>("Label").text.starts_with("Drive")) << "typing";
            obj("Level").set_active(true);
        }
        seconds(1);
        EXPECT_EQ(comp<Text>("Label").text, "Catch it");
    }
}

TEST(TypewriterChars, CharLengthReadsUtf8AndCountsStrayBytesAsOne) {
    struct Row {
        std::string text;
        std::size_t at;
        std::size_t length;
    };
    // The offset counts bytes, so "x€" is read at 1. A lead byte with too few bytes after it, a
    // lead followed by a plain letter, and a continuation byte with no lead each count as one,
    // which keeps a walk through broken text moving forward.
    const Row rows[] = {{"a", 0, 1},     {"é", 0, 2},     {"€", 0, 3},
                        {"🚓", 0, 4},     {"\xC3", 0, 1},  {"\xE2\x82", 0, 1},
                        {"\x80z", 0, 1}, {"\xC3z", 0, 1}, {"x€", 1, 3}};
    for (const Row& r : rows) EXPECT_EQ(typewriterUI::CharLength(r.text, r.at), r.length) << r.text;
}

// Asking past the end of the text is the caller's fault, caught where asserts are on.
TEST(TypewriterCharsDeathTest, AnIndexPastTheTextIsRefused) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are off in this build";
#else
    // The last valid index is size - 1, so 2 is already past "ab" and an empty text has no valid
    // index, not even 0. EXPECT_DEATH runs the call in a child process, so the abort does not end
    // the test program.
    EXPECT_DEATH(typewriterUI::CharLength("ab", 2), "past the end of the text");
    EXPECT_DEATH(typewriterUI::CharLength("", 0), "past the end of the text");
#endif
}

// --- garage marks and notices -----------------------------------------------------------------

// A garage tile's mark follows what the car wears: the stored look (its default when nothing is
// stored), or for a sticker, which is never stored, whether it is on the car.
TEST_F(PropsFixture, TheWornMarkFollowsTheStoredLookOrTheShownSticker) {
    enter({object("UAEMark", false), object("CanadaMark", false), object("StarMark", false),
           object("Star", false),
           object("UAETile", true,
                  {{{"type", "WornMark"}, {"key", "car_materials"}, {"value", "UAEMaterial"},
                    {"fallback", "CanadaMaterial"}, {"mark", "UAEMark"}}}),
           object("CanadaTile", true,
                  {{{"type", "WornMark"}, {"key", "car_materials"}, {"value", "CanadaMaterial"},
                    {"fallback", "CanadaMaterial"}, {"mark", "CanadaMark"}}}),
           object("StarTile", true, {{{"type", "WornMark"}, {"worn", "Star"}, {"mark", "StarMark"}}})});
    frames(1);
    EXPECT_FALSE(shown("UAEMark"));
    EXPECT_TRUE(shown("CanadaMark")) << "nothing stored: the car wears the default";
    EXPECT_FALSE(shown("StarMark"));
    rt().prefs().set_string("car_materials", "UAEMaterial");
    obj("Star").set_active(true);
    frames(1);
    EXPECT_TRUE(shown("UAEMark"));
    EXPECT_FALSE(shown("CanadaMark"));
    EXPECT_TRUE(shown("StarMark"));
}

// A notice shown with a lock panel goes when the panel goes, not seconds later over the next tab.
TEST_F(PropsFixture, ANoticeClosesWithTheLastOfItsPanels) {
    enter({object("LockA"), object("LockB", false),
           object("Notice", true, {{{"type", "CloseWith"}, {"panels", {"LockA", "LockB"}}}})});
    frames(2);
    EXPECT_TRUE(shown("Notice"));
    obj("LockA").set_active(false);
    obj("LockB").set_active(true);
    frames(1);
    EXPECT_TRUE(shown("Notice")) << "another of its panels is up";
    obj("LockB").set_active(false);
    frames(1);
    EXPECT_FALSE(shown("Notice"));
}

// --- steering ---------------------------------------------------------------------------------

// The settings' choice reaches the level: the wheel in place of the arrows, and a low
// sensitivity makes the arrows steer less far; the wheel's axis follows the finger holding it;
// a stored tilt steers with the buttons until the device shows it has the sensor.
TEST_F(PropsFixture, TheChosenSteeringIsTheOneShownAndTheWheelFollowsTheFinger) {
    rt().prefs().set_string("Steering", "wheel");
    rt().prefs().set_int("SteeringSensitivity", 1);
    enter({object("Left", true, {{{"type", "Button"}}, {{"type", "HoldAxis"}, {"axis", "Horizontal"}, {"value", -1}}}),
           object("Wheel", true, {{{"type", "Button"}}, {{"type", "DragAxis"}, {"range", 50}}}),
           object("Panel", true,
                  {{{"type", "SteeringSetup"}, {"arrows", {"Left"}}, {"wheel", "Wheel"}}})});
    frames(1);
    EXPECT_FALSE(shown("Left"));
    EXPECT_TRUE(shown("Wheel"));
    EXPECT_FLOAT_EQ(comp<HoldAxis>("Left").value, -0.55f);

    Input& in = rt().input();
    in.set_pixels_per_dp(2);
    in.set_touch({1, TouchPhase::Began, {300, 100}, {0, 0}});
    comp<Button>("Wheel").set_pressed(true);
    frames(1);
    in.set_touch({1, TouchPhase::Moved, {335, 100}, {35, 0}});
    frames(1);
    // 35 px is 17.5 dp of the 50 to full lock, at the low sensitivity's gain of 0.7
    EXPECT_NEAR(in.axis("Horizontal"), 17.5f / 50 * 0.7f, 1e-4f);
    comp<Button>("Wheel").set_pressed(false);
    frames(1);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0);

    comp<SteeringSetup>("Panel").Choose("buttons");
    EXPECT_TRUE(shown("Left"));
    EXPECT_FALSE(shown("Wheel"));
    comp<SteeringSetup>("Panel").Choose("tilt");  // no tilt sensor here: the buttons stay
    frames(1);
    EXPECT_TRUE(shown("Left"));
    // A browser tells of the sensor with its first reading, after the level has started.
    in.set_has_tilt(true);
    in.set_axis("Tilt", 0.2f);
    frames(1);
    EXPECT_FALSE(shown("Left"));
    EXPECT_NEAR(in.axis("Horizontal"), 0.2f * 2.2f * 0.7f, 1e-4f);
}

}  // namespace
}  // namespace qv::game
