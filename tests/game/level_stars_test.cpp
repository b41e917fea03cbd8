#include <gtest/gtest.h>

#include <string>

#include "engine/ui/ui.h"
#include "game/gameplay/level_stars.h"
#include "game/gameplay/level_win_second.h"
#include "tests/game/gameplay_level_scene.h"

namespace qv::game {
namespace {

using testing::level_scene;
using testing::LevelFixture;
using testing::object;
using Json = nlohmann::json;

struct StarCase {
    const char* name;
    Vec2 seconds;
    int coins, hits;
    float taken;
    int coins_taken, hits_taken;
    int stars;
    friend void PrintTo(const StarCase& c, std::ostream* os) { *os << c.name; }
};

class StarLimits : public ::testing::TestWithParam<StarCase> {};

TEST_P(StarLimits, TheWinEarnsTheStarsItsLimitsSay) {
    const StarCase& c = GetParam();
    EXPECT_EQ(LevelStars::count(c.seconds, c.coins, c.hits, c.taken, c.coins_taken, c.hits_taken),
              c.stars);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StarLimits,
    ::testing::Values(
        StarCase{"NoLimitsAllThree", {0, 0}, 0, -1, 500, 0, 9, 3},
        StarCase{"FastCleanAndRich", {60, 40}, 5, 1, 39.5f, 5, 1, 3},
        StarCase{"ThreeStarTimeToTheTenth", {60, 40}, 0, -1, 40, 0, 0, 3},
        StarCase{"JustOverTheThreeStarTime", {60, 40}, 0, -1, 40.1f, 0, 0, 2},
        StarCase{"TooSlowForTwo", {60, 40}, 0, -1, 61, 9, 0, 1},
        StarCase{"QuickButOneCoinShort", {60, 40}, 5, -1, 30, 4, 0, 2},
        StarCase{"QuickButOneKnockTooMany", {60, 40}, 0, 1, 30, 0, 2, 2},
        StarCase{"SlowButCleanStaysAtOne", {60, 40}, 0, 0, 70, 10, 0, 1},
        StarCase{"OnlyAThreeStarTime", {0, 45}, 0, -1, 50, 0, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A level with limits, three coins and its goal, and the win panel's star row.
Json stars_level(Json limits) {
    Json coins = Json::array();
    for (int i = 0; i < 3; ++i) coins.push_back(object("Coin" + std::to_string(i)));
    Json stars = Json::array();
    for (int i = 1; i <= 3; ++i)
        stars.push_back({{"name", "Star" + std::to_string(i)},
                         {"components", {{{"type", "Image"}}}}});
    limits["type"] = "LevelStars";
    return level_scene(Json::array(
        {{{"name", "StarLevel"},
          {"components", {limits}},
          {"children",
           {{{"name", "Coins"}, {"children", coins}},
            object("Goal", true,
                   {{{"type", "LevelWinSecond"},
                     {"YouWinPanel", "YouWin"},
                     {"MainPanel", "Complete"},
                     {"carController", "PlayerCar"}}})}}},
         {{"name", "YouWin"},
          {"active", false},
          {"children",
           {{{"name", "WinStars"},
             {"components",
              {{{"type", "StarRow"},
                {"stars", {"./Star1", "./Star2", "./Star3"}}}}},
             {"children", stars}}}}},
         object("Complete", false), object("PlayerCar"), object("Other")}));
}

class StarsAtTheWin : public LevelFixture {
protected:
    int win(const Json& limits, int coins_taken) {
        enter_level(stars_level(limits));
        for (int i = 0; i < coins_taken; ++i) obj("Coin" + std::to_string(i)).destroy();
        rt().run_frames(1);
        rt().deliver_trigger_enter(obj("Goal"), collider("Other"));
        return comp<LevelStars>("StarLevel").stars();
    }
    int lit() {
        int n = 0;
        for (const char* s : {"Star1", "Star2", "Star3"})
            n += comp<Image>(s).color == StarRow{}.lit ? 1 : 0;
        return n;
    }
};

// The win of career level 4 with one of two wanted coins earns two stars; the win panel lights
// two; the best is kept under the level's own key, so a worse replay leaves it and a better one
// raises it. The mode's keys of the progress store are untouched by it.
TEST_F(StarsAtTheWin, AreStoredUnderTheLevelsKeyAndShownOnTheWinPanel) {
    prefs().set_int("LevelIndex", 4);
    const Json limits = {{"coins", 2}};
    EXPECT_EQ(win(limits, 1), 2);
    EXPECT_TRUE(active("YouWin"));
    EXPECT_EQ(lit(), 2);
    EXPECT_EQ(prefs().get_int("levelStars2_4", -1), 2);
    EXPECT_EQ(prefs().get_int("levelsUnlocked2"), 2);

    EXPECT_EQ(win(limits, 0), 2);  // still two: no coin is wanted for the second
    EXPECT_EQ(win(Json{{"coins", 3}}, 0), 2);
    EXPECT_EQ(prefs().get_int("levelStars2_4"), 2);
    EXPECT_EQ(win(limits, 2), 3);
    EXPECT_EQ(prefs().get_int("levelStars2_4"), 3);
    EXPECT_FALSE(prefs().has_key("levelStars2_1"));
}

// A level that sets no limits earns its one star for the win, kept like any other.
TEST_F(StarsAtTheWin, ALevelWithoutLimitsStoresOneStar) {
    prefs().set_int("LevelIndex", 2);
    enter_level(level_scene(Json::array({testing::goal_object("LevelWinSecond"),
                                         object("YouWin", false), object("Complete", false),
                                         object("PlayerCar"), object("Other")})));
    rt().deliver_trigger_enter(obj("Goal"), collider("Other"));
    EXPECT_EQ(prefs().get_int("levelStars2_2", -1), 1);
}

// A level tile: its row lights the best stars stored under its key, and hides them while the
// tile's padlock shows.
TEST_F(StarsAtTheWin, ATileShowsTheStoredBestOrItsPadlock) {
    prefs().set_int("levelStars3_2", 2);
    auto tile = [](const std::string& name, const std::string& key, bool locked) {
        Json stars = Json::array();
        for (int i = 1; i <= 3; ++i)
            stars.push_back({{"name", name + "Star" + std::to_string(i)},
                             {"components", {{{"type", "Image"}}}}});
        return Json{{"name", name},
                    {"children",
                     {object(name + "Lock", locked),
                      {{"name", name + "Stars"},
                       {"components",
                        {{{"type", "StarRow"},
                          {"key", key},
                          {"hideWhileShown", "../" + name + "Lock"},
                          {"stars", {"./" + name + "Star1", "./" + name + "Star2",
                                     "./" + name + "Star3"}}}}},
                       {"children", stars}}}}};
    };
    enter_level(level_scene(Json::array({tile("Open", "levelStars3_2", false),
                                         tile("Locked", "levelStars3_3", true)})));
    const Color lit = StarRow{}.lit;
    EXPECT_EQ(comp<Image>("OpenStar2").color, lit);
    EXPECT_NE(comp<Image>("OpenStar3").color, lit);
    EXPECT_TRUE(active("OpenStar1"));
    EXPECT_FALSE(active("LockedStar1"));
}

}  // namespace
}  // namespace qv::game
