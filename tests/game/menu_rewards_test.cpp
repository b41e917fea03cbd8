#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/menu_fixture.h"

namespace qv::game {
namespace {

using Names = std::vector<std::string>;

class MenuRewardsTest : public testing::MenuFixture {
protected:
    // Counts the entries in the mediation's call list that equal the given text exactly. The count
    // is a running total, so a test that expects a second ad checks for 2, not for 1 again.
    int shows(const char* what) {
        return static_cast<int>(
            std::count(mediation().calls.begin(), mediation().calls.end(), std::string(what)));
    }
};

// --- rewarded videos
// -------------------------------------------------------------------------------

struct VideoCase {
    // Used both for printing a case and as part of the generated test name, so it has to be unique
    // in the table and hold only letters, digits and underscores.
    const char* name;
    std::function<void(MainMenuHandler&)> ask;
    // Stored under "Coins" before the menu opens, so the menu starts with this balance.
    int coins_before;
    // What a watched video leaves; a video closed early leaves everything as before.
    int coins_after;
    // coinText and coinText2, which show the balance the moment it changes; nullptr when the
    // reward is no coins and the labels keep theirs
    const char* label_after;
    // The test reads mode_button and badge only when this is set, so a row that gives a key must
    // give all three.
    const char* mode_key;     // stored 1 under this key, or nullptr
    const char* mode_button;
    const char* badge;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// VideoCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const VideoCase& c, std::ostream* os) {
    *os << c.name;
}

// A coin video adds 500 (100 becomes 600) and a doubling video multiplies by two (750 becomes
// 1500). The saturating rows cross the largest int: 1 << 30 doubled is 2147483648, one too many,
// and 2147483637 + 500 is also past it, so both must stop at 2147483647. The two mode rows keep
// their 10 coins.
const VideoCase kVideos[] = {
    {"WatchVideoCions", [](MainMenuHandler& m) { m.WatchVideoCions(); }, 100, 600, "Coins: 600",
     nullptr, nullptr, nullptr},
    {"DoubleYourCoins", [](MainMenuHandler& m) { m.DoubleYourCoins(); }, 750, 1500,
     "Coins: 1500", nullptr, nullptr, nullptr},
    {"DoubleYourCoinsZero", [](MainMenuHandler& m) { m.DoubleYourCoins(); }, 0, 0, "Coins: 0",
     nullptr, nullptr, nullptr},
    {"DoubleYourCoinsSaturates", [](MainMenuHandler& m) { m.DoubleYourCoins(); }, 1 << 30,
     2147483647, "Coins: 2147483647", nullptr, nullptr, nullptr},
    {"WatchVideoCionsSaturates", [](MainMenuHandler& m) { m.WatchVideoCions(); }, 2147483647 - 10,
     2147483647, "Coins: 2147483647", nullptr, nullptr, nullptr},
    {"WatchVideoMode", [](MainMenuHandler& m) { m.WatchVideoMode(); }, 10, 10, nullptr,
     "ModeUnlocked", "modeButton", "rewardedImage"},
    {"WatchVideoMode1", [](MainMenuHandler& m) { m.WatchVideoMode1(); }, 10, 10, nullptr,
     "ModeUnlocked2", "modeButton2", "rewardedImage2"},
};

// The tuple's order, case first and watched flag second, must match the order of the generators
// given to Combine below.
class RewardedVideoTest : public MenuRewardsTest,
                          public ::testing::WithParamInterface<std::tuple<VideoCase, bool>> {};

TEST_P(RewardedVideoTest, GrantsOnlyAWatchedVideo) {
    const auto& [c, watched] = GetParam();
    prefs().set_int("Coins", c.coins_before);
    open_menu();
    // Read once the menu has shown the stored balance. It is the expected text for a closed video
    // and for a reward that is not coins.
    const std::string label_before = text("coinText");
    mediation().rewarded_video_available = true;
    c.ask(*menu);
    // Stops the test here if no video was asked for, since the next steps need a pending one to
    // finish.
    ASSERT_EQ(mediation().rewarded_videos.size(), 1u);
    // Taken after the request, so that only flushes caused by the video's end are counted.
    const auto flushes = prefs().flush_count();
    mediation().finish_rewarded_video(watched);

    EXPECT_EQ(prefs().get_int("Coins"), watched ? c.coins_after : c.coins_before);
    const std::string label = watched && c.label_after ? c.label_after : label_before;
    EXPECT_EQ(text("coinText"), label);
    EXPECT_EQ(text("coinText2"), label);
    if (c.mode_key) {
        // A closed video must leave the key reading 0, the button disabled and the badge visible.
        EXPECT_EQ(prefs().get_int(c.mode_key), watched ? 1 : 0);
        EXPECT_EQ(button(c.mode_button).interactable, watched);
        EXPECT_EQ(active(c.badge), !watched);
    }
    // A watched video flushes at least once and a closed one not at all. For the zero-coins row
    // this is what tells the two outcomes apart, as the balance is 0 either way.
    EXPECT_EQ(prefs().flush_count() > flushes, watched);
    if (watched && c.mode_key) {
        // The unlock is for good.
        restart();
        open_menu();
        EXPECT_TRUE(button(c.mode_button).interactable);
        EXPECT_FALSE(active(c.badge));
    }
}

// Seven rows times two outcomes give 14 tests, with names ending for example in
// DoubleYourCoins_watched or DoubleYourCoins_closed. The suffix keeps the names unique.
INSTANTIATE_TEST_SUITE_P(Videos, RewardedVideoTest,
                         ::testing::Combine(::testing::ValuesIn(kVideos), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_watched" : "_closed");
                         });

// The coins start at 40, so a wrongly granted reward would show up as 540 or 80.
TEST_F(MenuRewardsTest, NoVideoReadyChangesNothing) {
    prefs().set_int("Coins", 40);
    open_menu();
    mediation().rewarded_video_available = false;
    menu->WatchVideoCions();
    menu->DoubleYourCoins();
    menu->WatchVideoMode();
    menu->WatchVideoMode1();
    EXPECT_EQ(shows("show_rewarded_video"), 0);
    EXPECT_EQ(prefs().get_int("Coins"), 40);
}

// No coins are stored first, so the logged balance is the 500 reward alone.
TEST_F(MenuRewardsTest, CoinRewardLogsTheResultAndTheBalance) {
    open_menu();
    mediation().rewarded_video_available = true;
    menu->WatchVideoCions();
    mediation().finish_rewarded_video(true);
    EXPECT_TRUE(rt().log().contains("Data Rewarded Result"));
    EXPECT_TRUE(rt().log().contains("Coins: 500"));
}

// The level's double-coins button, after the menu scene has been replaced by the level.
TEST_F(MenuRewardsTest, DoubleCoinFromALevelAfterTheMenuIsGone) {
    // Both outcomes run in one test. Each pass stores 150 again, and the restart at its end gives
    // the next pass a new run.
    for (bool watched : {true, false}) {
        prefs().set_int("Coins", 150);
        open_menu();
        rt().load_scene("GamPlayPoliceCars");
        rt().run_frames(2);
        // Shows that the menu really is gone, so the static call below has no live menu to work
        // through.
        ASSERT_TRUE(MainMenuHandler::instance(rt()).empty());
        mediation().rewarded_video_available = true;
        // What the level manager's double-coins button calls once the menu is gone.
        MainMenuHandler::DoubleYourCoinsFromLevel(rt());
        ASSERT_EQ(mediation().rewarded_videos.size(), 1u);
        // The level itself may end before the video does.
        rt().load_scene("GamPlayPoliceCars");
        rt().run_frames(2);
        mediation().finish_rewarded_video(watched);
        EXPECT_EQ(prefs().get_int("Coins"), watched ? 300 : 150) << watched;
        // The value is checked again after a restart because the first check could pass on a value
        // held only in memory.
        restart();
        EXPECT_EQ(prefs().get_int("Coins"), watched ? 300 : 150) << "flushed " << watched;
    }
}

// The coins and the ready video are the same as in the test above, but no menu is opened here and
// the instance handle is reset, so the call must ask for no video.
TEST_F(MenuRewardsTest, DoubleCoinDoesNothingWhenNoMenuWasCreatedThisRun) {
    MainMenuHandler::instance(rt()).reset();
    prefs().set_int("Coins", 150);
    mediation().rewarded_video_available = true;
    MainMenuHandler::DoubleYourCoinsFromLevel(rt());
    EXPECT_EQ(shows("show_rewarded_video"), 0);
}

TEST_F(MenuRewardsTest, ACompletionAfterTheMenuIsGoneStillGrantsWhatIsStored) {
    open_menu();
    mediation().rewarded_video_available = true;
    menu->WatchVideoCions();
    // Asked for while the first video is still pending. The two finish calls below then settle
    // both, each with its own reward.
    menu->WatchVideoMode1();
    rt().load_scene("StuntModeGameplay");
    rt().run_frames(2);
    mediation().finish_rewarded_video(true);
    mediation().finish_rewarded_video(true);
    EXPECT_EQ(prefs().get_int("Coins"), 500);
    EXPECT_EQ(prefs().get_int("ModeUnlocked2"), 1);
}

// --- livery countdowns
// -----------------------------------------------------------------------------

struct Livery {
    const char* preview;
    std::function<void(MainMenuHandler&)> run;
    // Stored under "Rewarded" once the ad is watched, and read back at the next menu start to
    // restore the livery.
    int k;
    const char* panel;
    const char* label;
    Names hidden;  // on a watched ad: the livery panels and the lock object
    const char* lock;
};

void PrintTo(const Livery& l, std::ostream* os) {
    *os << l.preview;
}

// Numbers run from 1 to 6. The first five rows hide the same five panels, whichever of them was
// won, while the last hides only its own. Object names are looked up as written, including the
// first label, which is spelled differently from the other five.
const Livery kLiveries[] = {
    {"SetUAEMaterial",
     [](MainMenuHandler& m) { m.SetUAEMaterial(); },
     1,
     "rewarded_Int_Panel",
     "reverseCountDown",
     {"Brazil", "UK", "Spain", "Italy", "UAE"},
     "objectToDisable"},
    {"SetUKMaterial",
     [](MainMenuHandler& m) { m.SetUKMaterial(); },
     2,
     "rewarded_Int_Panel1",
     "reverserCountDown1",
     {"Brazil", "UAE", "Spain", "Italy", "UK"},
     "objectToDisable3"},
    {"SetBrazilMaterial",
     [](MainMenuHandler& m) { m.SetBrazilMaterial(); },
     3,
     "rewarded_Int_Panel2",
     "reverserCountDown2",
     {"UK", "UAE", "Spain", "Italy", "Brazil"},
     "objectToDisable5"},
    {"SetItalyMaterial",
     [](MainMenuHandler& m) { m.SetItalyMaterial(); },
     4,
     "rewarded_Int_Panel3",
     "reverserCountDown3",
     {"Brazil", "UK", "UAE", "Spain", "Italy"},
     "objectToDisable7"},
    {"SetSpainMaterial",
     [](MainMenuHandler& m) { m.SetSpainMaterial(); },
     5,
     "rewarded_Int_Panel4",
     "reverserCountDown4",
     {"Brazil", "UK", "UAE", "Italy", "Spain"},
     "objectToDisable9"},
    {"SetUSALiveryMaterial",
     [](MainMenuHandler& m) { m.SetUSALiveryMaterial(); },
     6,
     "rewarded_Int_Panel5",
     "reverserCountDown5",
     {"USALIVERY"},
     "objectToDisable15"},
};

const Names kAllLiveryPanels = {"UAE", "UK", "Brazil", "Italy", "Spain", "USALIVERY"};

class LiveryCountdownTest : public MenuRewardsTest,
                            public ::testing::WithParamInterface<std::tuple<Livery, bool>> {
protected:
    // The ad has to be ready before a preview starts, because a countdown with no ad ready ends at
    // once.
    void SetUp() override {
        open_menu();
        mediation().rewarded_interstitial_available = true;
    }
};

TEST_P(LiveryCountdownTest, CountsThreeTwoOneThenOffersItsAd) {
    const auto& [l, watched] = GetParam();
    // Every panel is forced visible and Drive hidden, so that a watched ad has to change all of
    // them and a closed ad has to leave all of them as they are.
    for (const auto& p : kAllLiveryPanels) set_active(p, true);
    set_active("DriveButton", false);
    l.run(*menu);
    EXPECT_TRUE(active(l.panel));
    EXPECT_EQ(text(l.label), "3");
    rt().run_for(1.0);
    EXPECT_EQ(text(l.label), "2");
    rt().run_for(1.0);
    EXPECT_EQ(text(l.label), "1");
    EXPECT_EQ(shows("show_rewarded_interstitial"), 0);
    // Two sixtieths of a second beyond the third second, so the last wait has surely ended and the
    // ad has been offered.
    rt().run_for(1.0 + 2.0 / 60);
    EXPECT_FALSE(active(l.panel));
    EXPECT_EQ(text(l.label), "0");
    ASSERT_EQ(shows("show_rewarded_interstitial"), 1);

    mediation().finish_rewarded_interstitial(watched);
    for (const auto& p : l.hidden) EXPECT_EQ(active(p), !watched) << p;
    EXPECT_EQ(active(l.lock), !watched);
    EXPECT_EQ(active("DriveButton"), watched);
    EXPECT_EQ(prefs().get_int("Rewarded"), watched ? l.k : 0);
    // A closed ad stored nothing, so only a watched one has anything to restore.
    if (!watched) return;

    // Restored at the next start of the menu: the same objects hidden, Drive shown.
    restart();
    open_menu();
    for (const auto& p : l.hidden) EXPECT_FALSE(active(p)) << p;
    EXPECT_FALSE(active(l.lock));
    EXPECT_TRUE(active("DriveButton"));
}

// Six liveries times two outcomes give 12 tests, named for example SetUKMaterial_closed.
INSTANTIATE_TEST_SUITE_P(Liveries, LiveryCountdownTest,
                         ::testing::Combine(::testing::ValuesIn(kLiveries), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).preview) +
                                    (std::get<1>(info.param) ? "_watched" : "_closed");
                         });

// The liveries that are free to preview: with an ad ready, no countdown starts and no ad is
// offered, however long the player looks.
TEST_F(MenuRewardsTest, PreviewsWithoutACountdownOfferNoAd) {
    const Names panels = {"rewarded_Int_Panel",  "rewarded_Int_Panel1", "rewarded_Int_Panel2",
                          "rewarded_Int_Panel3", "rewarded_Int_Panel4", "rewarded_Int_Panel5"};
    const std::pair<const char*, void (MainMenuHandler::*)()> previews[] = {
        {"SetUSAMaterial", &MainMenuHandler::SetUSAMaterial},
        {"SetNyanMaterial", &MainMenuHandler::SetNyanMaterial},
    };
    open_menu();
    mediation().rewarded_interstitial_available = true;
    for (const auto& [name, preview] : previews) {
        MainMenuHandler* m = menu;
        (m->*preview)();
        for (const auto& p : panels) EXPECT_FALSE(active(p)) << name << " " << p;
        // Longer than the three-second countdown, so one started by mistake would have reached its
        // ad by now.
        rt().run_for(4.0);
        EXPECT_EQ(shows("show_rewarded_interstitial"), 0) << name;
        EXPECT_EQ(prefs().get_int("Rewarded"), 0) << name;
    }
}

TEST_F(MenuRewardsTest, TwoCountdownsSideBySideEachOfferTheirOwnAd) {
    open_menu();
    mediation().rewarded_interstitial_available = true;
    menu->SetUAEMaterial();
    // UAE starts at 0 s and UK at 1.5 s, when UAE has ticked once and shows 2. At 3.1 s UAE is
    // done and UK is 1.6 s in. At 4.6 s UK has run 3.1 s and offers the second ad.
    rt().run_for(1.5);
    menu->SetUKMaterial();
    EXPECT_TRUE(active("rewarded_Int_Panel"));
    EXPECT_TRUE(active("rewarded_Int_Panel1"));
    EXPECT_EQ(text("reverseCountDown"), "2");
    EXPECT_EQ(text("reverserCountDown1"), "3");
    rt().run_for(1.6);
    EXPECT_FALSE(active("rewarded_Int_Panel"));
    EXPECT_TRUE(active("rewarded_Int_Panel1"));
    EXPECT_EQ(shows("show_rewarded_interstitial"), 1);
    rt().run_for(1.5);
    EXPECT_FALSE(active("rewarded_Int_Panel1"));
    EXPECT_EQ(shows("show_rewarded_interstitial"), 2);
    // The first ad to end is the UAE one; then UK: latest only under "Rewarded".
    mediation().finish_rewarded_interstitial(true);
    mediation().finish_rewarded_interstitial(true);
    EXPECT_EQ(prefs().get_int("Rewarded"), 2);
    EXPECT_FALSE(active("objectToDisable"));
    EXPECT_FALSE(active("objectToDisable3"));

    // Both stay won after a restart: "Rewarded" keeps the latest, as stored, and the unlock
    // registry every livery won, so the second win does not lock the first again.
    EXPECT_EQ(prefs().get_string("UnlockedItems"), "ObjectUnlocked,ObjectUnlocked1");
    restart();
    open_menu();
    EXPECT_EQ(prefs().get_int("Rewarded"), 2);
    EXPECT_FALSE(active("objectToDisable3"));
    EXPECT_FALSE(active("objectToDisable"));
}

TEST_F(MenuRewardsTest, StopCoroutineHidesAtOnceAndNoAdIsOffered) {
    open_menu();
    mediation().rewarded_interstitial_available = true;
    menu->SetSpainMaterial();
    menu->SetUSALiveryMaterial();
    rt().run_for(1.0);
    // One call ends both running countdowns, and the panels are checked without running another
    // frame.
    menu->stopCoroutine();
    EXPECT_FALSE(active("rewarded_Int_Panel4"));
    EXPECT_FALSE(active("rewarded_Int_Panel5"));
    EXPECT_FALSE(menu->isActive);
    rt().run_for(4.0);
    EXPECT_EQ(shows("show_rewarded_interstitial"), 0);
    EXPECT_EQ(text("reverserCountDown4"), "0");
    // A later preview sets the flag again and its countdown runs to its ad.
    menu->SetSpainMaterial();
    // The total is 1 because the two stopped countdowns offered no ad.
    rt().run_for(3.1);
    EXPECT_EQ(shows("show_rewarded_interstitial"), 1);
}

TEST_F(MenuRewardsTest, ACountdownWithNoAdReadyEndsInTheSameFrame) {
    open_menu();
    mediation().rewarded_interstitial_available = false;
    set_active("Italy", true);
    menu->SetItalyMaterial();
    // No frame has run since the preview, so the countdown must have ended inside the call itself.
    EXPECT_FALSE(active("rewarded_Int_Panel3"));
    EXPECT_EQ(text("reverserCountDown3"), "0");
    rt().run_for(4.0);
    EXPECT_EQ(shows("show_rewarded_interstitial"), 0);
    EXPECT_TRUE(active("Italy"));
    // The preview itself still happened.
    EXPECT_TRUE(active("ItalyFlag_0"));
}

TEST_F(MenuRewardsTest, AnAdGoingAwayMidCountdownEndsIt) {
    open_menu();
    mediation().rewarded_interstitial_available = true;
    menu->SetUAEMaterial();
    rt().run_for(1.0);
    mediation().rewarded_interstitial_available = false;
    // Two frames are enough: the countdown notices the missing ad without waiting for its next
    // one-second tick.
    rt().run_frames(2);
    EXPECT_FALSE(active("rewarded_Int_Panel"));
    EXPECT_EQ(text("reverseCountDown"), "0");
    // The ad comes back and the clock runs past the original three seconds, which shows that an
    // ended countdown does not resume.
    mediation().rewarded_interstitial_available = true;
    rt().run_for(3.0);
    EXPECT_EQ(shows("show_rewarded_interstitial"), 0);
}

TEST_F(MenuRewardsTest, ALiveryAdEndingAfterTheMenuStillStoresTheLivery) {
    open_menu();
    mediation().rewarded_interstitial_available = true;
    menu->SetBrazilMaterial();
    rt().run_for(3.1);
    ASSERT_EQ(shows("show_rewarded_interstitial"), 1);
    // The menu scene is replaced while the ad is still open, so Brazil's number 3 has to be stored
    // without the menu.
    rt().load_scene("StuntModeGameplay");
    rt().run_frames(2);
    mediation().finish_rewarded_interstitial(true);
    EXPECT_EQ(prefs().get_int("Rewarded"), 3);
}

TEST_F(MenuRewardsTest, RewardedOutsideItsRangeRestoresNothing) {
    // The liveries use 1 to 6, so 0 and 7 are the nearest values outside, and -1 covers negatives.
    for (int stored : {0, 7, -1}) {
        prefs().set_int("Rewarded", stored);
        // Counted after the value is set, so the check below shows that opening the menu flushes
        // nothing, not even a corrected value.
        const auto flushes = prefs().flush_count();
        open_menu();
        for (const auto& p : kAllLiveryPanels) EXPECT_TRUE(active(p)) << stored << p;
        EXPECT_EQ(prefs().flush_count(), flushes) << stored;
        restart();
    }
}

// Only exactly 1 unlocks a mode. The 2 under the first key leaves its button disabled, while the 1
// under the second key unlocks its own button in the same menu, so each key is judged separately.
TEST_F(MenuRewardsTest, ModeUnlocksOtherThanOneStayLocked) {
    prefs().set_int("ModeUnlocked", 2);
    prefs().set_int("ModeUnlocked2", 1);
    open_menu();
    EXPECT_FALSE(button("modeButton").interactable);
    EXPECT_TRUE(active("rewardedImage"));
    EXPECT_TRUE(button("modeButton2").interactable);
    EXPECT_FALSE(active("rewardedImage2"));
}

}  // namespace
}  // namespace qv::game
