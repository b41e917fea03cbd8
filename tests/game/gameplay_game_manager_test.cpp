/*
 * Runs a level manager inside a whole runtime with faked services and checks what can be seen from
 * outside: active objects, the time scale, the current scene, stored keys and analytics events.
 * Tests that need stored preferences write them before enter_level, because that call also runs
 * the first frame, in which the level start reads them. They then call the manager directly and
 * advance time by frames or seconds. Scene changes take effect in a later frame, so a reload is
 * recognised by a Ref to the old manager object turning empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/render/animator.h"
#include "engine/render/render.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/keys.h"
#include "tests/game/gameplay_level_scene.h"

namespace qv::game {
namespace {

using testing::level_scene;
using testing::LevelFixture;

class GameManagerTest : public LevelFixture {
protected:
    // Looks the manager up by name on every call, so after a reload it yields the new scene's
    // manager. A reference kept from before the reload would point to a destroyed object.
    GameManager& gm() { return comp<GameManager>("GM"); }
    const std::string& scene_name() { return rt().active_scene()->name(); }
};

// --- level start ---------------------------------------------------------------------------

struct LevelChoice {
    const char* name;
    // No value leaves the key absent, which is a different case from a stored 0: both report level
    // 0, but absent shows L1 and 0 shows L0.
    std::optional<int> stored;
    std::vector<bool> shown;  // L0, L1, L2
    const char* event;
};

// The fixture already derives from GoogleTest's Test class, so only the parameter interface is
// added; TestWithParam would bring in a second Test base. The leading colons are needed because
// plain testing means qv::game::testing here.
class LevelChoiceTest : public GameManagerTest,
                        public ::testing::WithParamInterface<LevelChoice> {};

TEST_P(LevelChoiceTest, ShowsTheStoredLevelAndReportsTheStart) {
    const auto& c = GetParam();
    if (c.stored) prefs().set_int("LevelIndex", *c.stored);
    prefs().set_string("Mode", "PoliceCarMode");
    enter_level(level_scene());
    // All three objects are authored active, so a false in the list proves that the level start
    // hid that object.
    EXPECT_EQ((std::vector<bool>{active("L0"), active("L1"), active("L2")}), c.shown);
    EXPECT_EQ(events_named(c.event), 1);
    // Can fail only in the absent case, where a default written back at level start would make the
    // key appear.
    EXPECT_FALSE(prefs().has_key("LevelIndex") && !c.stored) << "level start writes no key";
}

// A number outside the list is not clamped: 7 and -1 match no position, so all three objects are
// hidden, yet the report still carries the raw number.
INSTANTIATE_TEST_SUITE_P(
    Levels, LevelChoiceTest,
    ::testing::Values(
        // Absent: the level object at position 1 is shown, the report says level 0.
        LevelChoice{"absent", std::nullopt, {false, true, false}, "Level_Started_PoliceCarMode_0"},
        LevelChoice{"first", 0, {true, false, false}, "Level_Started_PoliceCarMode_0"},
        LevelChoice{"last", 2, {false, false, true}, "Level_Started_PoliceCarMode_2"},
        LevelChoice{"past_the_list", 7, {false, false, false}, "Level_Started_PoliceCarMode_7"},
        LevelChoice{"negative", -1, {false, false, false}, "Level_Started_PoliceCarMode_-1"}),
    [](const auto& info) { return std::string(info.param.name); });

// With level 1 stored, position 1 of the stunt list is S1, so S0 is hidden. The country list has
// only position 0, so C0 is hidden and nothing takes its place. C1 is in the scene but in no list.
TEST_F(GameManagerTest, TheThreeListsAreChosenAlike) {
    prefs().set_int("LevelIndex", 1);
    auto extra = nlohmann::json::array({testing::object("S0"), testing::object("S1"),
                                        testing::object("C0"), testing::object("C1")});
    enter_level(level_scene(extra, {{"StuntLevels", {"S0", "S1"}}, {"CountryLevels", {"C0"}}}));
    EXPECT_FALSE(active("S0"));
    EXPECT_TRUE(active("S1"));
    EXPECT_FALSE(active("C0")) << "a list shorter than the level number shows nothing";
    EXPECT_TRUE(active("C1")) << "objects outside every list keep their authored state";
}

// The missing mode becomes an empty string between its two underscores, hence the double
// underscore in the name.
TEST_F(GameManagerTest, TheStartReportCarriesAnEmptyModeWhenNoneIsStored) {
    enter_level(level_scene());
    EXPECT_EQ(events_named("Level_Started__0"), 1);
}

TEST_F(GameManagerTest, ObjectiveGivesWayToTheControlsAfterSixSeconds) {
    enter_level(level_scene());
    rt().run_for(5.9);
    EXPECT_TRUE(active("Objective"));
    EXPECT_TRUE(active("Hint"));
    EXPECT_FALSE(active("Controls"));
    // The tiny surplus keeps rounding in 5.9 + 0.1 from leaving the clock just short of six
    // seconds.
    rt().run_for(0.1 + 1e-6);
    EXPECT_FALSE(active("Objective"));
    EXPECT_FALSE(active("Hint"));
    EXPECT_TRUE(active("HUD"));
    EXPECT_TRUE(active("Controls"));
}

TEST_F(GameManagerTest, PauseHoldsTheObjectivePanel) {
    enter_level(level_scene());
    rt().run_for(3.0);
    gm().PauseMenuFun();
    EXPECT_EQ(rt().time_scale(), 0.0);
    EXPECT_TRUE(active("PauseMenu"));
    rt().run_for(10.0);
    EXPECT_TRUE(active("Objective"));
    gm().ResumeMenuFun();
    EXPECT_EQ(rt().time_scale(), 1.0);
    EXPECT_FALSE(active("PauseMenu"));
    rt().run_for(2.9);
    EXPECT_TRUE(active("Objective"));
    rt().run_for(0.2);
    EXPECT_FALSE(active("Objective"));
}

TEST_F(GameManagerTest, ObjectivePanelFalseBringsTheObjectiveBack) {
    enter_level(level_scene());
    // Moves on to the controls first. The level opens with the objective shown, so calling with
    // false alone would pass even if it did nothing.
    gm().ObjectivePanel(true);
    gm().ObjectivePanel(false);
    EXPECT_TRUE(active("Objective"));
    EXPECT_TRUE(active("Hint"));
    EXPECT_FALSE(active("HUD"));
    EXPECT_FALSE(active("Controls"));
}

TEST_F(GameManagerTest, DriveAndReverseShowOneAtATime) {
    enter_level(level_scene());
    // Drive is authored shown and Reverse hidden, so the first real change is the one made by
    // ReverseFunction; the later DriveFunction call checks the way back.
    gm().DriveFunction();
    gm().ReverseFunction();
    EXPECT_FALSE(active("Drive"));
    EXPECT_TRUE(active("Reverse"));
    gm().DriveFunction();
    EXPECT_TRUE(active("Drive"));
    EXPECT_FALSE(active("Reverse"));
}

TEST_F(GameManagerTest, TransitionAndClickSound) {
    enter_level(level_scene());
    gm().StartTransiction();
    // The animator takes up the trigger during a frame, so the clip name can be read only after
    // one has run.
    rt().run_frames(1);
    EXPECT_EQ(comp<Animator>("Transition").playing(), "Fade");

    // A default clip is enough, since only the number of one-shots on the manager's own audio
    // source is read.
    auto clip = std::make_shared<AudioClip>();
    gm().clickSound(clip);
    EXPECT_EQ(comp<AudioSource>("GM").one_shot_count(), 1);
}

// Settings open from within the pause: the pause menu stays active throughout, only the two inner
// panels trade places, and time stays stopped after going back.
TEST_F(GameManagerTest, SettingsSwapPanelsAndLeaveTheTimeScale) {
    enter_level(level_scene());
    gm().PauseMenuFun();
    gm().Settings_GamePlay();
    EXPECT_TRUE(active("SettingsPanels"));
    EXPECT_FALSE(active("BackGroundPanels"));
    EXPECT_TRUE(active("PauseMenu"));
    gm().Settings_Back();
    EXPECT_FALSE(active("SettingsPanels"));
    EXPECT_TRUE(active("BackGroundPanels"));
    EXPECT_EQ(rt().time_scale(), 0.0);
}

// --- the stored look at level start -----------------------------------------------------------

struct LookCase {
    const char* name;
    const char* rim;    // stored "WheelSelection", or nullptr
    const char* plate;  // stored "NUMBERPLATE", or nullptr
    // Null means that no rim is expected to show; the same holds for the plate below.
    const char* rim_shown;
    const char* plate_shown;
};

class LevelLookTest : public GameManagerTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(LevelLookTest, ShowsOnlyTheStoredRimsAndPlates) {
    const auto& c = GetParam();
    if (c.rim) prefs().set_string("WheelSelection", c.rim);
    if (c.plate) prefs().set_string("NUMBERPLATE", c.plate);
    enter_level(level_scene());
    for (const char* rim : {"RimGTR", "RimLFA", "RimF1"}) {
        const bool expected = c.rim_shown && std::string(rim) == c.rim_shown;
        EXPECT_EQ(active(rim), expected) << rim;
        // The rims are authored with both the object inactive and its renderer disabled, so
        // showing one takes two changes, and both are checked.
        EXPECT_EQ(comp<MeshRenderer>(rim).enabled(), expected) << rim;
    }
    for (const char* plate : {"PlateUSA", "PlateUK", "PlateUAE"})
        EXPECT_EQ(active(plate), c.plate_shown && std::string(plate) == c.plate_shown) << plate;
    // Guards against a default look being written back when the level start finds no stored rim.
    EXPECT_EQ(prefs().has_key("WheelSelection"), c.rim != nullptr) << "nothing is stored";
}

// The USA plate is the default for a missing key only. A stored value that matches nothing, such
// as "usa" in lower case, shows no plate at all, and rims have no default.
INSTANTIATE_TEST_SUITE_P(Looks, LevelLookTest,
                         ::testing::Values(LookCase{"nothing_stored", nullptr, nullptr, nullptr,
                                                    "PlateUSA"},
                                           LookCase{"gtr_usa", "GTR", "USA", "RimGTR", "PlateUSA"},
                                           LookCase{"lfa_uk", "LFA", "UK", "RimLFA", "PlateUK"},
                                           LookCase{"f1_uae", "F1", "UAE", "RimF1", "PlateUAE"},
                                           LookCase{"wrong_case", "gtr", "usa", nullptr, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- pause, leaving, restart -----------------------------------------------------------------

TEST_F(GameManagerTest, PauseConfirmCancelStaysPaused) {
    enter_level(level_scene());
    gm().PauseMenuFun();
    gm().ConfirmMainMenu();
    EXPECT_TRUE(active("MainMenuConfirm"));
    EXPECT_FALSE(active("PauseMenu"));
    gm().CancelMainMenu();
    EXPECT_FALSE(active("MainMenuConfirm"));
    EXPECT_TRUE(active("PauseMenu"));
    EXPECT_EQ(rt().time_scale(), 0.0);
}

// The wait starts at GoToMainMenu and lasts seven seconds: after 6.9 the level is still current,
// after 7.1 the menu is.
TEST_F(GameManagerTest, GoToMainMenuLoadsTheMenuSevenSecondsLater) {
    enter_level(level_scene());
    gm().PauseMenuFun();
    gm().ConfirmMainMenu();
    gm().GoToMainMenu();
    EXPECT_EQ(rt().time_scale(), 1.0) << "the wait runs although the level was paused";
    EXPECT_FALSE(active("MainMenuConfirm"));
    EXPECT_TRUE(active("LoadingScreen"));
    rt().run_for(6.9);
    EXPECT_EQ(scene_name(), "Level");
    rt().run_for(0.2);
    EXPECT_EQ(scene_name(), "MainMenu");
    EXPECT_EQ(rt().time_scale(), 1.0);
}

TEST_F(GameManagerTest, RestartFromTheGameOverPanelPlaysAtFullSpeed) {
    prefs().set_int("LevelIndex", 2);
    enter_level(level_scene());
    // The reloaded scene has the same name and another object called "GM", so only this handle to
    // the old object can prove that a reload took place.
    Ref<Object> before = obj("GM").ref();
    rt().set_time_scale(0);  // as a time-out leaves it
    gm().Restart();
    rt().run_frames(1);
    EXPECT_TRUE(before.empty()) << "the level scene was reloaded";
    EXPECT_EQ(scene_name(), "Level");
    EXPECT_EQ(rt().time_scale(), 1.0);
    EXPECT_EQ(prefs().get_int("LevelIndex"), 2) << "the same level starts again";
    // Just past the six seconds of the objective panel. It would still be showing if the reloaded
    // level had started with time stopped.
    rt().run_for(6.1);
    EXPECT_FALSE(active("Objective")) << "the reloaded level runs";
}

// The counterpart to Restart: this reload does not touch the time scale, so a level left at 0
// comes back stopped.
TEST_F(GameManagerTest, RestartCurrentSceneLeavesTheTimeScale) {
    enter_level(level_scene());
    Ref<Object> before = obj("GM").ref();
    rt().set_time_scale(0);
    gm().RestartCurrentScene();
    rt().run_frames(1);
    EXPECT_TRUE(before.empty());
    EXPECT_EQ(rt().time_scale(), 0.0);
}

// --- next level ------------------------------------------------------------------------------

TEST_F(GameManagerTest, NextLevelWithNothingStoredStoresOne) {
    enter_level(level_scene());
    Ref<Object> before = obj("GM").ref();
    gm().NextLevel();
    // The default of -5 tells a stored 1 from a missing key. This check carries the test, because
    // L1 would also show at the reload if nothing had been stored.
    EXPECT_EQ(prefs().get_int("LevelIndex", -5), 1);
    rt().run_frames(1);
    EXPECT_TRUE(before.empty());
    EXPECT_EQ(scene_name(), "Level");
    EXPECT_TRUE(active("L1"));
}

// From level 2 the next would be 3, which is past positions 0 to 2. The stored number therefore
// stays, and the manager takes the delayed way to the menu instead of reloading.
TEST_F(GameManagerTest, NextLevelAfterTheLastLevelGoesBackToTheMenu) {
    prefs().set_int("LevelIndex", 2);  // the last of three level objects
    enter_level(level_scene());
    gm().NextLevel();
    EXPECT_EQ(prefs().get_int("LevelIndex"), 2) << "no level past the end is stored";
    EXPECT_TRUE(active("LoadingScreen"));
    rt().run_frames(1);
    EXPECT_EQ(scene_name(), "Level") << "no empty level is loaded";
    rt().run_for(7.1);
    EXPECT_EQ(scene_name(), "MainMenu");
    EXPECT_EQ(rt().time_scale(), 1.0);
}

TEST_F(GameManagerTest, CountdownReadsFourToOneThenZeroAndLoadsInThatFrame) {
    enter_level(level_scene());
    // Kept across the reload so the last text can be read after the switch.
    obj("CountDownText").make_persistent();
    // The handle is taken before the countdown starts and stays valid after the scene switch
    // because the label's object was made persistent.
    Ref<Text> label = obj("CountDownText").get_component_ref<Text>();
    Ref<Object> level = obj("GM").ref();

    // The spelling matters: Nextlevel counts down before it loads, while NextLevel loads in the
    // next frame.
    gm().Nextlevel();
    // Begins with the text set by the call itself, before any frame has run, so "4 seconds" has to
    // appear at once.
    std::vector<std::string> seen{label->text};
    int frames = 0;
    // Ends when the old manager is gone. The limit of 400 frames, well above the expected 240,
    // turns a load that never comes into a failure instead of an endless loop.
    while (!level.empty() && frames < 400) {
        rt().run_frames(1);
        ++frames;
        // Records changes only, so the many frames that show the same second add a single entry.
        if (label->text != seen.back()) seen.push_back(label->text);
        if (label->text != "0") {
            EXPECT_FALSE(level.empty()) << "loaded before the 0 at " << frames;
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Level starting in 4 seconds", "Level starting in 3 seconds",
                        "Level starting in 2 seconds", "Level starting in 1 seconds", "0"}));
    EXPECT_EQ(frames, 240) << "4 seconds of 1/60 frames";
    EXPECT_EQ(prefs().get_int("LevelIndex"), 1);
}

TEST_F(GameManagerTest, RepeatedNextLevelRequestsRaiseTheLevelOnce) {
    enter_level(level_scene());
    gm().Nextlevel();
    rt().run_for(2);
    gm().Nextlevel();  // a next button tapped during the countdown
    // 2 + 2.05 = 4.05 seconds after the first request, just past the four-second countdown, so the
    // load has happened. A second request that counted would have stored 2.
    rt().run_for(2.05);
    EXPECT_EQ(prefs().get_int("LevelIndex"), 1);

    // Goes back to level 0 and enters a fresh scene, so the second half starts with a manager that
    // has taken no request yet.
    prefs().set_int("LevelIndex", 0);
    enter_level(level_scene());
    gm().NextLevel();
    gm().NextLevel();  // a double tap in one frame
    EXPECT_EQ(prefs().get_int("LevelIndex"), 1);
}

TEST_F(GameManagerTest, CountdownStopsWhilePaused) {
    enter_level(level_scene());
    gm().Nextlevel();
    rt().run_for(1.5);
    rt().set_time_scale(0);
    rt().run_for(10);
    // After 1.5 of 4 seconds, 2.5 remain, and the label rounds up to 3. The ten seconds at scale 0
    // must not change it.
    EXPECT_EQ(text("CountDownText"), "Level starting in 3 seconds");
    EXPECT_EQ(scene_name(), "Level");
}

TEST_F(GameManagerTest, QuitEndsTheApp) {
    enter_level(level_scene());
    gm().QuitFunction();
    // No frame is run in between: the request has to be visible right after the call.
    EXPECT_TRUE(rt().quit_requested());
}

TEST_F(GameManagerTest, TakesTheInstanceWhenCreated) {
    enter_level(level_scene());
    // The instance is looked up per runtime and must be the very component in this scene, not just
    // one of the same type.
    EXPECT_EQ(GameManager::instance(rt()).get(), &gm());
}

}  // namespace
}  // namespace qv::game
