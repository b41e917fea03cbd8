/*
 * Checks how claims on the daily reward calendar turn into coins or hidden scene objects, and how
 * those rewards are stored and restored. Each test enters a small scene, clicks days in the fake
 * calendar and reads back the preferences, the coin label and which objects are shown. Days 1 to 4
 * pay coins and days 5 to 7 give an item; other days do nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/prefs/preferences.h"
#include "engine/ui/ui.h"
#include "game/progress/coins.h"
#include "game/progress/keys.h"
#include "game/services/daily_reward_handler.h"
#include "tests/game/props_fixture.h"

namespace qv::game {
namespace {

using testing::Json;
using testing::object;
using testing::PropsFixture;

class CalendarTest : public PropsFixture {
protected:
    // The label starts at "Coins: 0" whatever balance is stored, so a test can tell whether a
    // claim rewrote it.
    static Json scene() {
        return {object("Coins", true, {{{"type", "Text"}, {"text", "Coins: 0"}}}), object("Brazil"),
                object("Rim"), object("Plate"),
                object("Calendar", true,
                       {{{"type", "DailyRewardHandler"},
                         {"rewardText", "Coins"},
                         {"brazilSkin", "Brazil"},
                         {"Rim1", "Rim"},
                         {"Numberplate1", "Plate"}}})};
    }
    // May be called again within a test: the scene is rebuilt while the preferences stay, which is
    // how the next start is played out.
    void start() { enter(scene()); }
    int coins() { return get(rt().prefs(), keys::Coins); }
    int skins() { return get(rt().prefs(), keys::RewardsSkins); }
    std::string label() { return comp<Text>("Coins").text; }
    // Lists names in the fixed order Brazil, Rim, Plate, joined by commas; an empty string means
    // all three are shown.
    std::string hidden() {
        std::string s;
        for (const char* n : {"Brazil", "Rim", "Plate"})
            if (!shown(n)) s += std::string(s.empty() ? "" : ",") + n;
        return s;
    }
};

TEST_F(CalendarTest, CoinDaysPayTheGamesTableWhateverThePackageShows) {
    struct Row {
        int day;
        int package_reward;
        int coins_after;
    };
    // Each balance is 50 plus the day's own pay: 100, 200, 300 and 400. The package amounts are
    // deliberately different, even negative, to show that they are ignored.
    const Row rows[] = {{1, 5000, 150}, {2, 0, 250}, {3, 1, 350}, {4, -7, 450}};
    for (const Row& r : rows) {
        set(rt().prefs(), keys::Coins, 50);
        start();
        fakes.calendar.click(r.day, r.package_reward);
        EXPECT_EQ(coins(), r.coins_after) << "day " << r.day;
        EXPECT_EQ(label(), "Coins: " + std::to_string(r.coins_after)) << "day " << r.day;
        EXPECT_EQ(hidden(), "") << "day " << r.day;
        EXPECT_EQ(skins(), 0) << "day " << r.day;
    }
}

TEST_F(CalendarTest, ItemDaysHideTheirObjectAndPayNoCoins) {
    struct Row {
        int day;
        const char* hidden;
        int stored;
    };
    // The stored value is the day minus 4.
    const Row rows[] = {{5, "Brazil", 1}, {6, "Rim", 2}, {7, "Plate", 3}};
    for (const Row& r : rows) {
        set(rt().prefs(), keys::Coins, 50);
        set(rt().prefs(), keys::RewardsSkins, 0);
        // Runs after the stored item is reset; otherwise the item from the previous row would be
        // hidden again at this start.
        start();
        fakes.calendar.click(r.day, 300);
        EXPECT_EQ(hidden(), r.hidden) << "day " << r.day;
        EXPECT_EQ(skins(), r.stored) << "day " << r.day;
        EXPECT_EQ(coins(), 50) << "day " << r.day;
        EXPECT_EQ(label(), "Coins: 0") << "day " << r.day;
    }
}

TEST_F(CalendarTest, OnlyTheLatestItemIsRestoredAtTheNextStart) {
    start();
    fakes.calendar.click(5);
    fakes.calendar.click(6);
    // The second claim replaces the first value of 1 instead of combining with it, so Brazil is
    // back at the next start.
    EXPECT_EQ(skins(), 2);
    start();
    EXPECT_EQ(hidden(), "Rim");
    EXPECT_TRUE(shown("Brazil"));
}

TEST_F(CalendarTest, StoredValuesRestoreTheirObjectOrNone) {
    struct Row {
        int stored;
        const char* hidden;
    };
    // Values on either side of 1 to 3 must hide nothing.
    const Row rows[] = {{0, ""}, {1, "Brazil"}, {2, "Rim"}, {3, "Plate"}, {4, ""}, {-1, ""}};
    for (const Row& r : rows) {
        set(rt().prefs(), keys::RewardsSkins, r.stored);
        start();
        EXPECT_EQ(hidden(), r.hidden) << r.stored;
    }
}

TEST_F(CalendarTest, DaysOutsideTheWeekChangeNothing) {
    set(rt().prefs(), keys::Coins, 50);
    start();
    for (int day : {0, -3, 8, 100}) fakes.calendar.click(day, 999);
    EXPECT_EQ(coins(), 50);
    EXPECT_EQ(skins(), 0);
    EXPECT_EQ(hidden(), "");
    EXPECT_EQ(label(), "Coins: 0");
}

TEST_F(CalendarTest, CoinsStopAtTheLargestBalanceInsteadOfWrapping) {
    set(rt().prefs(), keys::Coins, Coins::kMax - 10);
    start();
    // Day 4 pays 400 with room for only 10, so the balance must stop at the limit.
    fakes.calendar.click(4);
    EXPECT_EQ(coins(), Coins::kMax);
    EXPECT_EQ(label(), "Coins: " + std::to_string(Coins::kMax));
}

TEST_F(CalendarTest, ShowCalenderOpensThePackage) {
    start();
    comp<DailyRewardHandler>("Calendar").ShowCalender();
    EXPECT_EQ(fakes.calendar.show_count, 1);
}

TEST_F(CalendarTest, AHandlerGoneWithItsSceneHearsNoMoreClaims) {
    start();
    EXPECT_EQ(fakes.calendar.listeners.size(), 1u);
    rt().enter_scene(std::make_unique<Scene>("Other"));
    rt().run_frames(1);
    EXPECT_TRUE(fakes.calendar.listeners.empty());
    // Day 3 would pay 300 if the old handler still listened; the balance stays at its unset value
    // of 0.
    fakes.calendar.click(3);
    EXPECT_EQ(coins(), 0);
}

// A claimed day is earned at once: a kill straight after the claim (no background, no orderly
// end) keeps the coins and the item reward.
TEST_F(CalendarTest, AClaimSurvivesAKill) {
    set(rt().prefs(), keys::Coins, 50);
    start();
    fakes.calendar.click(3);
    fakes.calendar.click(6);
    rt().abandon();
    Log log;
    // Reads the file through a separate object, so only what had reached the disk before abandon()
    // counts: 50 + 300 coins, and 2 for day 6.
    Preferences reread(rt().options().data_dir / "prefs.json", log);
    EXPECT_EQ(get(reread, keys::Coins), 350);
    EXPECT_EQ(get(reread, keys::RewardsSkins), 2);
}

}  // namespace
}  // namespace qv::game
