/*
 * Covers choosing and starting a level, from the unlock counters in the store to the level scene
 * taking over from the menu. The fixtures here do not open the menu in SetUp, because the counters
 * are read while the scene starts and must be stored before open_menu(). Later calls act on the
 * open menu, and the load test follows one choice through the loading panel, the start tap and the
 * scene change, then reads it back in a new run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/menu_fixture.h"

namespace qv::game {
namespace {

class MenuLevelsTest : public testing::MenuFixture {};

// Has to differ from every counter the cases store; -3 is a real stored value, so a plain negative
// check would not do.
constexpr int kNothingStored = -1000;

struct CounterCase {
    int stored;  // kNothingStored: no counter in the store
    int opened;  // buttons of the five that open
};

void PrintTo(const CounterCase& c, std::ostream* os) {
    *os << c.stored;
}

class LevelButtonsTest : public testing::MenuFixture,
                         public ::testing::WithParamInterface<CounterCase> {};

// Each set is driven by its own counter; the same count is given to all three here and one set
// is given a different count to show the sets do not share one.
TEST_P(LevelButtonsTest, OpenTheFirstCounterButtonsOfEachSet) {
    const CounterCase& c = GetParam();
    const char* keys[] = {"levelsUnlocked1", "levelsUnlocked2", "levelsUnlocked3"};
    if (c.stored != kNothingStored)
        for (const char* k : keys) prefs().set_int(k, c.stored);
    open_menu();
    for (const char* set : {"buttons", "buttons2", "buttons3"}) {
        // The lock images are named separately from the buttons, and each must show exactly when
        // its button cannot be pressed.
        const std::string locks = std::string(set) == "buttons"    ? "LockImages"
                                  : std::string(set) == "buttons2" ? "LockImages2"
                                                                   : "LockImages3";
        for (int i = 0; i < 5; ++i) {
            const bool open = i < c.opened;
            EXPECT_EQ(button(std::string(set) + "_" + std::to_string(i)).interactable, open)
                << set << " " << i;
            EXPECT_EQ(active(locks + "_" + std::to_string(i)), !open) << locks << " " << i;
        }
    }
    // The scene start went on past a large counter.
    EXPECT_EQ(text("coinText"), "Coins: 0");
}

INSTANTIATE_TEST_SUITE_P(Counters, LevelButtonsTest,
                         ::testing::Values(CounterCase{kNothingStored, 1}, CounterCase{0, 0},
                                           CounterCase{-3, 0}, CounterCase{1, 1}, CounterCase{3, 3},
                                           CounterCase{7, 5}));

// A counter of 2 opens indices 0 and 1 of the first set, and 4 opens 0 to 3 of the third. The
// second set has nothing stored and falls back to one open button, so its index 1 stays shut.
TEST_F(MenuLevelsTest, EachSetReadsItsOwnCounter) {
    prefs().set_int("levelsUnlocked1", 2);
    prefs().set_int("levelsUnlocked3", 4);
    open_menu();
    EXPECT_TRUE(button("buttons_1").interactable);
    EXPECT_FALSE(button("buttons_2").interactable);
    EXPECT_FALSE(button("buttons2_1").interactable);
    EXPECT_TRUE(button("buttons3_3").interactable);
    EXPECT_FALSE(button("buttons3_4").interactable);
}

TEST_F(MenuLevelsTest, HighlightShowsOneLevelOfItsPanelOnly) {
    open_menu();
    set_active("levelSelectImagesCountry_0", true);
    // Index 4 of the same panel is lit beforehand, so the loop also proves that the old highlight
    // is cleared. Each panel has two image lists that must change together.
    set_active("levelSelectImages_4", true);
    menu->OnLevelButtonClick(2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(active("levelSelectImages_" + std::to_string(i)), i == 2);
        EXPECT_EQ(active("levelSelectImages2_" + std::to_string(i)), i == 2);
    }
    EXPECT_TRUE(active("levelSelectImagesCountry_0"));  // other panels untouched
    menu->OnLevelButtonClickStunt(4);
    EXPECT_TRUE(active("levelSelectImagesStunt_4"));
    EXPECT_TRUE(active("levelSelectImagesStunt2_4"));
    EXPECT_TRUE(active("levelSelectImages_2"));
}

TEST_F(MenuLevelsTest, AHighlightOutsideTheListsOnlyHides) {
    open_menu();
    // Valid indices are 0 to 4, so 5 is the first one past the end. One image is lit again on
    // every pass, because the previous pass has hidden it.
    for (int bad : {-1, 5, 100}) {
        set_active("levelSelectImagesCountry_1", true);
        menu->OnLevelButtonClickCountry(bad);
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(active("levelSelectImagesCountry_" + std::to_string(i))) << bad;
            EXPECT_FALSE(active("levelSelectImagesCountry2_" + std::to_string(i))) << bad;
        }
    }
}

struct LoadCase {
    const char* op;
    const char* scene;
    const char* event;  // the level-started event with the mode label
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.op;
}

class LoadLevelTest : public testing::MenuFixture,
                      public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadLevelTest, StoresLoadsBehindThePanelAndWaitsForTheStartTap) {
    const LoadCase& c = GetParam();
    open_menu();
    // Lets the intro loading time run out first, so that it cannot overlap the level loading timed
    // below.
    rt().run_for(MainMenuHandler::kIntroLoadingSeconds + 0.1);
    flags({"Int_MainMenu_GamePlay", "Rec_OnLoading"});
    // Taken before ButtonFunction("Main"), so the single show expected below covers that call and
    // the level load together.
    const int inter_before = interstitial->show_count;
    menu->ButtonFunction("Main");
    // Hidden here so that finding it active once loading ends proves the menu switched it back on.
    set_active("Extras_0", false);

    if (std::string(c.op) == "LoadLevel") menu->LoadLevel(5);
    if (std::string(c.op) == "LoadLevel2") menu->LoadLevel2(5);
    if (std::string(c.op) == "LoadLevel3") menu->LoadLevel3(5);

    EXPECT_EQ(prefs().get_int("LevelIndex"), 5);
    EXPECT_TRUE(active("Loading"));
    EXPECT_FALSE(active("mainmenu"));
    EXPECT_EQ(interstitial->show_count - inter_before, 1);
    const auto& events = fakes().analytics.events;
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, c.event);

    // Built in the background, but held: the menu stays however long the wait is.
    rt().run_for(MainMenuHandler::kLevelLoadingSeconds - 0.2);
    EXPECT_EQ(rt().active_scene_name(), "MainMenu");
    EXPECT_FALSE(active("TapToPlayPanel"));
    rt().run_for(0.3);
    EXPECT_FALSE(active("Loading"));
    EXPECT_TRUE(active("TapToPlayPanel"));
    EXPECT_TRUE(active("Extras_0"));
    rt().run_for(20);
    EXPECT_EQ(rt().active_scene_name(), "MainMenu");
    EXPECT_EQ(prefs().get_int("LevelIndex"), 5);

    button("StartButton").click();
    // The scene change may need several frames after the tap. The limit of 600 turns a load that
    // never finishes into a failed check instead of an endless loop.
    for (int i = 0; i < 600 && rt().active_scene_name() == "MainMenu"; ++i) rt().run_frames(1);
    EXPECT_EQ(rt().active_scene_name(), c.scene);
    EXPECT_NE(rt().find_object(std::string(c.scene) + "StandIn"), nullptr);
    EXPECT_TRUE(MainMenuHandler::instance(rt()).empty());
    // The menu's end made the choice durable for the level scene.
    restart();
    EXPECT_EQ(prefs().get_int("LevelIndex"), 5);
}

// The mode number in the event does not follow the method suffix: LoadLevel reports Mode2,
// LoadLevel2 Mode3 and LoadLevel3 Mode1.
INSTANTIATE_TEST_SUITE_P(
    EveryMode, LoadLevelTest,
    ::testing::Values(LoadCase{"LoadLevel", "GamPlayPoliceCars", "Level_Started_Mode2_5"},
                      LoadCase{"LoadLevel2", "StuntModeGameplay", "Level_Started_Mode3_5"},
                      LoadCase{"LoadLevel3", "GameplayCountryCars", "Level_Started_Mode1_5"}),
    [](const auto& info) { return std::string(info.param.op); });

// Each mode has two markers, and choosing another mode must hide both of the previous ones. The
// stored name follows the last choice and is not the same text as the marker name.
TEST_F(MenuLevelsTest, MarkersOfTheLastChosenModeOnly) {
    open_menu();
    menu->ButtonFunction("SelectState");
    menu->ButtonFunction("SelectStateCountry");
    EXPECT_FALSE(active("SelectState"));
    EXPECT_FALSE(active("SelectState2"));
    EXPECT_TRUE(active("SelectStateCountry"));
    EXPECT_TRUE(active("SelectStateCountry2"));
    EXPECT_EQ(prefs().get_string("Mode"), "CountryPoliceCarMode");
    menu->HideCountryPanel();
    EXPECT_FALSE(active("SelectStateCountry"));
    EXPECT_FALSE(active("SelectStateCountry2"));
}

}  // namespace
}  // namespace qv::game
