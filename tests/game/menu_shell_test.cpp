/*
 * Drives the main menu through ButtonFunction and checks what each command shows, hides, reports
 * and asks of the fake ads. kCommandTable holds the expectations; the parameterised test presses
 * every row twice, first with the row's own remote flags off, then with only those on, and
 * compares counter totals around each press. MenuShellTest starts once the intro loading has
 * finished, while the lifecycle tests control the opening themselves so they can set the store,
 * flags or time around it. The content tests alter one field of the menu scene in memory and
 * expect the loader to refuse it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/scene_loader.h"
#include "tests/game/menu_fixture.h"

namespace qv::game {
namespace {

using platform::AdSize;
using Names = std::vector<std::string>;

// Every panel the panel reset hides.
const Names kResetPanels = {"MainMenuLoading",
                            "Taptoplay",
                            "mainmenu",
                            "CustomizationPanel",
                            "ModeSelection",
                            "optionmenu",
                            "exitmenu",
                            "CarSelection",
                            "carSelectionCountry",
                            "levelselectionmenu",
                            "levelselectionCountry",
                            "StuntMode",
                            "Loading",
                            "RateUs",
                            "SelectState",
                            "SelectState2",
                            "SelectStateCountry",
                            "SelectStateCountry2",
                            "SelectStateStunt",
                            "SelectStateStunt2",
                            "TouchControl"};

bool contains(const Names& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// One row of the command table as the player sees it: what it shows and hides, what it leaves
// alone, which remote flags gate the ads it asks for (a flag key per placement), the ads it
// asks for without a flag, and its analytics reports.
struct CommandRow {
    // Passed to ButtonFunction as it stands and also used as the test's name, so it may hold only
    // letters, digits and underscores and must be unique in the table.
    const char* command;
    // When true, a panel of kResetPanels that is not in shown must end up hidden. When false,
    // those in neither shown nor hidden must stay on.
    bool reset;
    Names shown;
    Names hidden;
    Names untouched;
    // The key's spelling decides which counter must rise: a Rec_ prefix means the rectangle, an
    // Int_ prefix the interstitial, and Banner anywhere in the key the adaptive banner. A key that
    // fits none of these would add no expectation.
    Names flags;
    int rectangle_hides = 0;
    // Expected on both presses, since these shows depend on no flag. For RateUs it is 1, so the
    // banner count must rise by 1 with its flags off and by 0 + 1 with them on.
    int ungated_banner_shows = 0;
    // Compared as a whole list for the first press, so order and extra reports matter; an empty
    // list means the command must report nothing.
    Names events = {};
    int rate_events = 0;
    const char* mode = nullptr;  // stored under "Mode"
};

void PrintTo(const CommandRow& r, std::ostream* os) {
    *os << r.command;
}

// This list and the ones below must stay above kCommandTable. They are built at start-up in the
// order they appear, and the table's initialisers read them, so moving one below would copy from a
// vector not yet constructed.
const Names kAddOns = {"SkinsGroup_0", "RimsGroup_0", "NumberPlateGroup_0", "StickersGroup_0"};
Names add_ons_but(const std::string& keep) {
    Names out;
    for (const auto& g : kAddOns)
        if (g != keep) out.push_back(g);
    return out;
}
// The first list is taken by value, so appending to it leaves shared constants such as
// kCountryPanels unchanged.
Names plus(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Names kCountryPanels = {"UAE", "UK", "Brazil", "Italy", "Spain"};
// Every lock panel of the garage: opening one closes the others, so they never stack.
const Names kLockPanels = {"UAE",       "UK", "Brazil", "Italy",    "Spain",
                           "USALIVERY", "V1", "V2",     "UAEPLATE", "UKPLATE"};
// The argument is a panel name, not a command name: the ITALY row passes "Italy" and gets the
// other nine. Passing "ITALY" would return all ten, and the row would then demand that its own
// panel be hidden.
Names lock_but(const std::string& keep) {
    Names out;
    for (const auto& p : kLockPanels)
        if (p != keep) out.push_back(p);
    return out;
}
// Objects no garage row touches.
const Names kMenuAndCameras = {"mainmenu", "CustomizationCamera", "MainMenuCamera",
                               "NumberPlateCamera", "Extras_0"};

// Rows stand in the order of MainMenuHandler::Commands(), which a test below compares element by
// element. Values are positional, so a row that needs a later field spells out the ones before it.
// A command and the panel it opens can differ in name: "careermode" opens CarSelection, while
// "CarSelection" opens levelselectionmenu.
const CommandRow kCommandTable[] = {
    // Menu navigation.
    {"MainMenuLoading",
     true,
     {"MainMenuLoading"},
     {},
     {"Extras_0"},
     {"Tap_To_Play_AdaptiveBanner"}},
    {"Taptoplay", true, {"Taptoplay"}, {}, {"Extras_0"}, {"Rec_OnLoading"}},
    {"Main",
     true,
     {"Extras_0", "Extras_1", "mainmenu", "TouchControl", "MainMenuCamera", "DefaultSkinsEnable_0"},
     {"ExtrasItemDisable_0", "CustomizationCamera", "NumberPlateCamera"},
     {},
     {"Banner_Menu", "Int_MainMenu"},
     1,
     0,
     {"MainMenu_Home"},
     0},
    {"modeselection",
     true,
     {"ModeSelection", "DefaultSkinsEnable_0"},
     {"Extras_0", "Extras_1", "ExtrasItemDisable_0"},
     {"MainMenuCamera"},
     {"Int_ModeSelection"},
     0,
     0,
     {"MainMenu_ModeSelection"}},
    {"careermode", true, {"CarSelection"}, {}, {"Extras_0"}, {"Int_PlayerSelection"}},
    {"careermode2", true, {"carSelectionCountry"}, {}, {"Extras_0"}, {"Int_PlayerSelection"}},
    {"CarSelection",
     true,
     {"levelselectionmenu"},
     {},
     {"Extras_0"},
     {"Int_LevelsSelection"},
     0,
     0,
     {"MainMenu_LevelSelection_Mode_2"}},
    {"CarSelectionCountry",
     true,
     {"levelselectionCountry"},
     {},
     {"Extras_0"},
     {"Int_LevelsSelection"},
     0,
     0,
     {"MainMenu_LevelSelection_Mode_1"}},
    {"stuntmode",
     true,
     {"StuntMode"},
     {},
     {"Extras_0"},
     {"Int_LevelsSelection"},
     0,
     0,
     {"MainMenu_LevelSelection_Mode_3"}},
    {"SelectState",
     false,
     {"SelectState", "SelectState2"},
     {"SelectStateStunt", "SelectStateStunt2", "SelectStateCountry", "SelectStateCountry2"},
     {"mainmenu"},
     {},
     0,
     0,
     {},
     0,
     "PoliceCarMode"},
    {"SelectStateCountry",
     false,
     {"SelectStateCountry", "SelectStateCountry2"},
     {"SelectState", "SelectState2", "SelectStateStunt", "SelectStateStunt2"},
     {"mainmenu"},
     {},
     0,
     0,
     {},
     0,
     "CountryPoliceCarMode"},
    {"SelectStateStunt",
     false,
     {"SelectStateStunt", "SelectStateStunt2"},
     {"SelectState", "SelectState2", "SelectStateCountry", "SelectStateCountry2"},
     {"mainmenu"},
     {},
     0,
     0,
     {},
     0,
     "StuntsMode"},
    {"Garage",
     true,
     {"CustomizationPanel", "DriveButton"},
     {},
     {"Extras_0"},
     {"Int_Garage"},
     0,
     0,
     {"MainMenu_Customization"}},
    {"GarageMain",
     true,
     {"CustomizationPanel", "DriveButton"},
     {},
     {"Extras_0"},
     {"Int_PlayerSelection"},
     0,
     0,
     {"MainMenu_Customization"}},
    {"option", true, {"optionmenu"}, {}, {"Extras_0"}, {"Int_Setting"}},
    {"exit",
     true,
     {"exitmenu"},
     {},
     {"Extras_0"},
     {"Rec_OnExit", "Settings_AdaptiveBanner", "Int_Exit"}},
    {"RateUs", true, {"RateUs"}, {}, {"Extras_0"}, {"Int_RateUs", "Rec_OnRateUs"}, 0, 1},

    // Garage views.
    {"Skins",
     false,
     {"MainMenuCamera", "SkinsGroup_0"},
     plus({"CustomizationCamera"}, add_ons_but("SkinsGroup_0")),
     {"NumberPlateCamera", "mainmenu"},
     {}},
    {"Rims",
     false,
     {"CustomizationCamera", "RimsGroup_0"},
     plus({"MainMenuCamera"}, add_ons_but("RimsGroup_0")),
     {"NumberPlateCamera", "mainmenu"},
     {}},
    {"NumberPlate",
     false,
     {"NumberPlateCamera", "NumberPlateGroup_0"},
     plus({"CustomizationCamera", "MainMenuCamera"}, add_ons_but("NumberPlateGroup_0")),
     {"mainmenu"},
     {}},
    {"Stickers",
     false,
     {"MainMenuCamera", "StickersGroup_0"},
     plus({"CustomizationCamera"}, add_ons_but("StickersGroup_0")),
     {"NumberPlateCamera", "mainmenu"},
     {}},

    // Livery panels.
    {"UAE", false, {"UAE"}, plus(lock_but("UAE"), {"DriveButton"}), kMenuAndCameras, {}},
    {"UK", false, {"UK"}, plus(lock_but("UK"), {"DriveButton"}), kMenuAndCameras, {}},
    {"Brazil", false, {"Brazil"}, plus(lock_but("Brazil"), {"DriveButton"}), kMenuAndCameras, {}},
    {"ITALY", false, {"Italy"}, plus(lock_but("Italy"), {"DriveButton"}), kMenuAndCameras, {}},
    {"SPAIN", false, {"Spain"}, plus(lock_but("Spain"), {"DriveButton"}), kMenuAndCameras, {}},
    {"USALIVERY",
     false,
     {"USALIVERY"},
     plus(lock_but("USALIVERY"), {"DriveButton"}),
     kMenuAndCameras,
     {}},
    {"USAALL", false, {"DriveButton"}, kCountryPanels, plus({"USALIVERY"}, kMenuAndCameras), {}},
    {"USALIVERYALL",
     false,
     {"DriveButton"},
     {"USALIVERY"},
     plus(kCountryPanels, kMenuAndCameras),
     {}},

    // Rim and plate panels.
    {"V1", false, {"V2"}, plus(lock_but("V2"), {"DriveButton"}), kMenuAndCameras, {}},
    {"V2", false, {"V1"}, plus(lock_but("V1"), {"DriveButton"}), kMenuAndCameras, {}},
    {"VALL", false, {"DriveButton"}, {"V1", "V2"}, plus({"UAEPLATE"}, kMenuAndCameras), {}},
    {"UAEPLATE",
     false,
     {"UKPLATE"},
     plus(lock_but("UKPLATE"), {"DriveButton"}),
     kMenuAndCameras,
     {}},
    {"UKPLATE",
     false,
     {"UAEPLATE"},
     plus(lock_but("UAEPLATE"), {"DriveButton"}),
     kMenuAndCameras,
     {}},
    {"DISABLEALLPLATES",
     false,
     {"DriveButton"},
     {"UAEPLATE", "UKPLATE"},
     plus({"V1"}, kMenuAndCameras),
     {}},
};

class MenuShellTest : public testing::MenuFixture {
protected:
    void SetUp() override {
        open_menu();
        // Without this wait the intro routine could end in the middle of a test, hiding
        // MainMenuLoading and showing Taptoplay, and upset the checks on those two panels. The
        // extra 0.1 s moves past the exact end of the wait.
        rt().run_for(MainMenuHandler::kIntroLoadingSeconds + 0.1);  // the intro loading is over
    }

    struct AdCounts {
        int rectangle_shows, rectangle_hides, banner_shows, interstitial_shows;
    };
    // Returns running totals, so tests compare two snapshots. Banner figures come from the call
    // log of the latest banner of each size. A missing banner gives -1 instead of 0, so one that
    // first appears and shows once between two snapshots differs by 2 and does not pass as a
    // single show.
    AdCounts ads() {
        auto count = [](const std::vector<std::string>& calls, const char* what) {
            return static_cast<int>(std::count(calls.begin(), calls.end(), what));
        };
        auto rect = fakes().ads.last_banner(AdSize::medium_rectangle());
        auto banner = fakes().ads.last_banner(fakes().ads.adaptive_size);
        return {rect ? count(rect->calls, "show") : -1, rect ? count(rect->calls, "hide") : -1,
                banner ? count(banner->calls, "show") : -1, interstitial->show_count};
    }
};

class CommandTableTest : public MenuShellTest, public ::testing::WithParamInterface<CommandRow> {};

// Presses the command twice on purpose. The first press proves that no gated ad appears while the
// row's flags are off, and is the one whose panels, events and stored mode are checked; the second
// follows a change of flags and looks at ads alone.
TEST_P(CommandTableTest, ShowsHidesAsksAndReportsItsRow) {
    const CommandRow& row = GetParam();
    // Every object starts opposite to what the row should leave, and the untouched ones shown.
    for (const auto& n : kResetPanels) set_active(n, true);
    // This has to follow the loop that turns the reset panels on, because a shown panel can be in
    // that list too. For "option", optionmenu goes on, then off, and the press must bring it back.
    for (const auto& n : row.shown) set_active(n, false);
    for (const auto& n : row.hidden) set_active(n, true);
    for (const auto& n : row.untouched) set_active(n, true);
    const auto events_before = fakes().analytics.events.size();
    const int rate_before = fakes().rate.count;

    // With every flag on except the row's own, the row asks for no gated ad.
    flags_all_but(row.flags);
    const AdCounts before = ads();
    menu->ButtonFunction(row.command);
    const AdCounts off = ads();
    EXPECT_EQ(off.rectangle_shows, before.rectangle_shows);
    EXPECT_EQ(off.interstitial_shows, before.interstitial_shows);
    EXPECT_EQ(off.banner_shows - before.banner_shows, row.ungated_banner_shows);
    EXPECT_EQ(off.rectangle_hides - before.rectangle_hides, row.rectangle_hides);

    for (const auto& n : row.shown) EXPECT_TRUE(active(n)) << n;
    for (const auto& n : row.hidden) EXPECT_FALSE(active(n)) << n;
    for (const auto& n : row.untouched) EXPECT_TRUE(active(n)) << n << " was touched";
    // Checks the panels the row does not mention as well. "SelectState" shows two and hides four
    // without a reset, so the other 15 of the 21 must still be on; "Garage" shows
    // CustomizationPanel with a reset, so the other 20 must be off.
    for (const auto& n : kResetPanels) {
        if (contains(row.shown, n)) continue;
        if (row.reset) {
            EXPECT_FALSE(active(n)) << n << " survived the panel reset";
        } else if (!contains(row.hidden, n)) {
            EXPECT_TRUE(active(n)) << n << " was touched without a reset";
        }
    }
    const Names all_events = event_names();
    const Names events(all_events.begin() + static_cast<long>(events_before), all_events.end());
    EXPECT_EQ(events, row.events);
    EXPECT_EQ(fakes().rate.count - rate_before, row.rate_events);
    if (row.mode) {
        EXPECT_EQ(prefs().get_string("Mode"), row.mode);
    }

    // With only the row's flags on, each of its gated placements shows its ad once.
    flags(row.flags);
    // Turns the flag keys into expected counts. "exit" lists Rec_OnExit, Settings_AdaptiveBanner
    // and Int_Exit, so each of the three counters must rise by exactly 1; "SelectState" lists
    // none, so none may move.
    int want_rect = 0, want_banner = 0, want_inter = 0;
    for (const auto& f : row.flags) {
        if (f.starts_with("Rec_")) ++want_rect;
        if (f.starts_with("Int_")) ++want_inter;
        if (f.find("Banner") != std::string::npos) ++want_banner;
    }
    menu->ButtonFunction(row.command);
    const AdCounts on = ads();
    EXPECT_EQ(on.rectangle_shows - off.rectangle_shows, want_rect);
    EXPECT_EQ(on.interstitial_shows - off.interstitial_shows, want_inter);
    EXPECT_EQ(on.banner_shows - off.banner_shows, want_banner + row.ungated_banner_shows);
}

INSTANTIATE_TEST_SUITE_P(EveryRow, CommandTableTest, ::testing::ValuesIn(kCommandTable),
                         [](const auto& info) { return std::string(info.param.command); });

// A row added to the menu's command table without its expectations here, or a row taken out,
// shows as a difference; so does a name given to two rows, the second of which could never run.
TEST(MenuCommandTable, EveryRowHasItsExpectationsAndEveryNameOneRow) {
    std::vector<std::string> commands;
    for (const auto& row : MainMenuHandler::Commands()) commands.emplace_back(row.name);
    std::vector<std::string> expected;
    for (const auto& row : kCommandTable) expected.emplace_back(row.command);
    EXPECT_EQ(commands, expected);
    // Sorting brings equal names side by side, which adjacent_find needs; it has to come after the
    // ordered comparison above.
    std::sort(commands.begin(), commands.end());
    EXPECT_EQ(std::adjacent_find(commands.begin(), commands.end()), commands.end());
}

TEST_F(MenuShellTest, CommandsMatchExactlyAndUnknownOnesDoNothing) {
    for (const auto& n : kResetPanels) set_active(n, true);
    // With nothing excepted every flag is on, so a near miss that reached a row with gated ads
    // would show them.
    flags_all_but({});
    const AdCounts before = ads();
    const auto events_before = fakes().analytics.events.size();
    // Among these are slips a lenient lookup might forgive: another letter case, a blank at either
    // end, the empty string, or a panel's name where the command is spelled differently, such as
    // Italy for ITALY.
    for (const char* near_miss : {"main", "MAIN", "Main ", " Main", "garage", "uae", "Italy",
                                  "Spain", "v1", "", "Hideallpanels", "Exit"})
        menu->ButtonFunction(near_miss);
    for (const auto& n : kResetPanels) EXPECT_TRUE(active(n)) << n;
    const AdCounts after = ads();
    EXPECT_EQ(after.rectangle_shows, before.rectangle_shows);
    EXPECT_EQ(after.banner_shows, before.banner_shows);
    EXPECT_EQ(after.interstitial_shows, before.interstitial_shows);
    EXPECT_EQ(fakes().analytics.events.size(), events_before);
    EXPECT_EQ(fakes().rate.count, 0);
    EXPECT_FALSE(prefs().has_key("Mode"));
}

TEST_F(MenuShellTest, MainTwiceAsksTheInterstitialTwiceAndNeverTheRatePrompt) {
    flags({"Int_MainMenu"});
    menu->ButtonFunction("Main");
    EXPECT_EQ(interstitial->show_count, 1);
    interstitial->fire_full_screen_closed();
    // The manager loads a fresh interstitial once the first has closed.
    auto second =
        fakes().ads.interstitial_loads.empty() ? interstitial : fakes().ads.deliver_interstitial();
    // When no new load was pending, second is still the first ad, with a count of 1, so the check
    // uses the difference: 2 - 1 there, 1 - 0 for a fresh one.
    const int before = second->show_count;
    menu->ButtonFunction("Main");
    EXPECT_EQ(second->show_count - before, 1);
    EXPECT_EQ(fakes().rate.count, 0);  // menu taps are no reason to ask for a rating
    EXPECT_EQ(event_names(), (Names{"MainMenu_Home", "MainMenu_Home"}));
}

// Skins and Rims switch between the main and customization cameras and leave the plate camera
// alone, so it stays on beside whichever they choose. In the table, NumberPlate turns it on and
// Main is the row that turns it off.
TEST_F(MenuShellTest, NumberPlateThenSkinsLeavesThePlateCameraOn) {
    menu->ButtonFunction("NumberPlate");
    menu->ButtonFunction("Skins");
    EXPECT_TRUE(active("NumberPlateCamera"));
    EXPECT_TRUE(active("MainMenuCamera"));
    menu->ButtonFunction("Rims");
    EXPECT_TRUE(active("NumberPlateCamera"));
    EXPECT_TRUE(active("CustomizationCamera"));
}

TEST_F(MenuShellTest, ExitOnlyOpensTheConfirmation) {
    menu->ButtonFunction("exit");
    rt().run_frames(2);
    EXPECT_TRUE(active("exitmenu"));
    EXPECT_FALSE(rt().quit_requested());
    menu->QuitGame();
    EXPECT_TRUE(rt().quit_requested());
}

// Unlike the "Main" command, this call leaves the panels alone. All of them start on, so even one
// hidden by a reset would be noticed.
TEST_F(MenuShellTest, BackButtonAsksOnlyTheMenuInterstitial) {
    flags({"Int_MainMenu"});
    for (const auto& n : kResetPanels) set_active(n, true);
    menu->BackButtonToMainMenu();
    EXPECT_EQ(interstitial->show_count, 1);
    for (const auto& n : kResetPanels) EXPECT_TRUE(active(n)) << n;
}

// --- creation, scene start, destruction --------------------------------------------------------

class MenuLifecycleTest : public testing::MenuFixture {};

TEST_F(MenuLifecycleTest, TheIntroLoadingEndsAfterFiveSecondsWhateverRanMeanwhile) {
    open_menu();
    EXPECT_TRUE(active("MainMenuLoading"));
    EXPECT_FALSE(active("Taptoplay"));
    rt().run_for(1.0);
    menu->ButtonFunction("Garage");
    menu->ButtonFunction("option");
    ASSERT_FALSE(active("MainMenuLoading"));
    // One second has passed already, so this stops 0.1 s short of the routine's end; the 0.2 s
    // below then crosses it.
    rt().run_for(MainMenuHandler::kIntroLoadingSeconds - 1.0 - 0.1);
    EXPECT_FALSE(active("Taptoplay"));
    rt().run_for(0.2);
    EXPECT_FALSE(active("MainMenuLoading"));
    EXPECT_TRUE(active("Taptoplay"));
    EXPECT_TRUE(active("optionmenu"));  // the routine shows and hides only its own two panels
}

TEST_F(MenuLifecycleTest, TheIntroLoadingWaitsInScaledTime) {
    open_menu();
    rt().set_time_scale(0);
    rt().run_for(10);
    EXPECT_TRUE(active("MainMenuLoading"));
    rt().set_time_scale(1);
    rt().run_for(MainMenuHandler::kIntroLoadingSeconds);
    EXPECT_TRUE(active("Taptoplay"));
}

TEST_F(MenuLifecycleTest, AFreshStoreStartsAtZeroCoinsWithoutFlushing) {
    open_menu();
    // The fallback of -1 tells a stored 0 from a missing key, so this proves that creation wrote
    // the balance.
    EXPECT_EQ(prefs().get_int("Coins", -1), 0);
    EXPECT_EQ(text("coinText"), "Coins: 0");
    EXPECT_EQ(text("coinText2"), "Coins: 0");
    EXPECT_EQ(prefs().flush_count(), 0u);
    EXPECT_TRUE(active("DriveButton"));
    EXPECT_FALSE(button("modeButton").interactable);
    EXPECT_FALSE(button("modeButton2").interactable);
    EXPECT_EQ(MainMenuHandler::instance(rt()).get(), menu);
    EXPECT_FALSE(prefs().has_key("UnlockedItems"));
}

TEST_F(MenuLifecycleTest, CoinLabelsShowTheStoredBalance) {
    prefs().set_int("Coins", 1234);
    open_menu();
    EXPECT_EQ(text("coinText"), "Coins: 1234");
    EXPECT_EQ(text("coinText2"), "Coins: 1234");
}

TEST_F(MenuLifecycleTest, TheRateUsPanelFollowsItsRemoteFlagAtCreation) {
    for (bool on : {false, true}) {
        // Each case runs through a full start and restart, since the flags must be set after the
        // services start and before the menu is created. An app-open ad is available both times,
        // so the flags alone decide whether it is shown.
        start_services();
        flags(on ? Names{"RateUsPanel", "App_Open", "Rec_OnLoading"} : Names{});
        mediation().app_open_available = true;
        open_menu();
        EXPECT_EQ(active("rateUsPanelRemote"), on);
        const auto opened = std::count(mediation().calls.begin(), mediation().calls.end(),
                                       std::string("show_app_open"));
        EXPECT_EQ(opened, on ? 1 : 0);
        restart();
    }
}

TEST_F(MenuLifecycleTest, LeavingTheMenuFlushesTheStore) {
    open_menu();
    menu->ButtonFunction("SelectStateStunt");
    // Read after the press, so a flush made by the command itself cannot pass for the one made on
    // leaving.
    const auto flushes = prefs().flush_count();
    rt().load_scene("StuntModeGameplay");
    rt().run_frames(2);
    EXPECT_EQ(rt().active_scene_name(), "StuntModeGameplay");
    EXPECT_GT(prefs().flush_count(), flushes);
    EXPECT_TRUE(MainMenuHandler::instance(rt()).empty());
    restart();
    EXPECT_EQ(prefs().get_string("Mode"), "StuntsMode");
}

// --- content checks at load ----------------------------------------------------------------------

struct BadContent {
    const char* what;
    const char* field;
    nlohmann::json value;
    const char* message;
};

void PrintTo(const BadContent& c, std::ostream* os) {
    *os << c.what;
}

const BadContent kBadContent[] = {
    {"short material list", "UKMaterials", {"M_UK_0"}, "material list 'UKMaterials'"},
    {"fewer lock images", "LockImages2", {"LockImages2_0"}, "lock images 'LockImages2'"},
    {"more lock images",
     "LockImages3",
     {"LockImages3_0", "LockImages3_1", "LockImages3_2", "LockImages3_3", "LockImages3_4",
      "LockImages_0"},
     "lock images 'LockImages3'"},
    {"negative price", "coinRequired6", -5, "price 'coinRequired6'"},
    {"comma in an item name", "playerPrefskey4", "A,B", "item name 'playerPrefskey4'"},
};

class MenuContentTest : public testing::MenuFixture,
                        public ::testing::WithParamInterface<BadContent> {};

TEST_P(MenuContentTest, IsRefusedAtLoadWithAClearMessage) {
    const BadContent& bad = GetParam();
    auto doc = SceneLoader::read_json(content() / "scenes" / "MainMenu.json");
    // Edits a copy in memory. The handler must be the first component of MenuController; if that
    // object were renamed, nothing would be patched and the test would fail with "loaded".
    for (auto& o : doc["objects"])
        if (o["name"] == "MenuController") o["components"][0][bad.field] = bad.value;
    // Caught by hand because the text of the error matters as well as its type; an exception of an
    // unrelated type escapes and fails the test.
    try {
        rt().loader().load_json(doc, "MainMenu.json", "MainMenu");
        FAIL() << "loaded";
    } catch (const SceneError& e) {
        EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("MainMenuHandler"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Refused, MenuContentTest, ::testing::ValuesIn(kBadContent),
                         [](const auto& info) {
                             std::string n = info.param.what;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

// The counterpart to the refusals: the same scene loads when unpatched, so those errors come from
// the altered field and not from the scene itself.
TEST_F(MenuLifecycleTest, TheTestMenuLoads) {
    auto doc = SceneLoader::read_json(content() / "scenes" / "MainMenu.json");
    EXPECT_NO_THROW(rt().loader().load_json(doc, "MainMenu.json", "MainMenu"));
}

}  // namespace
}  // namespace qv::game
