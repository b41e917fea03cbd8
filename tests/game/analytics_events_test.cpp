/*
 * Checks the exact texts sent as analytics events and the lifetime of the shared sender. Each
 * table row holds a call and the event it should produce; the parameterised test runs it on a
 * fresh sender and compares it with the one event the fake recorded. The remaining tests cover a
 * second sender, sending around the dependency check, and a destroyed sender.
 */
#include <gtest/gtest.h>

#include <functional>

#include "game/services/firebase_initializer.h"
#include "platform/analytics/analytics_event.h"
#include "tests/game/ads_fixture.h"

namespace qv::game {
namespace {

using platform::AnalyticsEvent;
using FI = FirebaseInitializer;

class AnalyticsTest : public testing::GameFixture {
protected:
    void SetUp() override {
        sender = &make("Firebase").add_component<FI>();
        enter();
    }
    FI* sender = nullptr;
};

struct EventCase {
    const char* name;
    std::function<void(FI&)> call;
    AnalyticsEvent expected;
};

void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

// For operations that put one string in all three texts of the event.
AnalyticsEvent same(const std::string& text) {
    return {text, text, text};
}

// The separators differ between operations and are part of what is checked. Completing Mode2 level
// 3 gives "Level_Completed_Mode2_3" first but "CompleteMode2_3" after it, with no underscore
// before the mode. An empty mode is not special: "Started_" + "" + "_" + 0 gives "Started__0". The
// panel event leaves its last two texts unset, which is not the same as empty. The lowest int is
// written as a subtraction because 2147483648 does not fit in a 32-bit int.
const EventCase kEvents[] = {
    {"PanelHome",
     [](FI& f) { f.Analytics_Events_MainMenu_Panels_Selected("Home"); },
     {"MainMenu_Home", std::nullopt, std::nullopt}},
    {"Started",
     [](FI& f) { f.Analytics_Events_Mode_Level_Started("Mode3", 5); },
     {"Level_Started_Mode3_5", "Started_Mode3_5", "Started_Mode3_5"}},
    {"StartedStoredName",
     [](FI& f) { f.Analytics_Events_Mode_Level_Started("StuntsMode", 5); },
     {"Level_Started_StuntsMode_5", "Started_StuntsMode_5", "Started_StuntsMode_5"}},
    {"StartedEmptyMode",
     [](FI& f) { f.Analytics_Events_Mode_Level_Started("", 0); },
     {"Level_Started__0", "Started__0", "Started__0"}},
    {"Complete",
     [](FI& f) { f.Analytics_Events_Mode_Level_Complete("Mode2", 3); },
     {"Level_Completed_Mode2_3", "CompleteMode2_3", "CompleteMode2_3"}},
    {"FailEmptyMode", [](FI& f) { f.Analytics_Events_Mode_Level_Fail("", 4); }, same("Fail_4")},
    {"Fail", [](FI& f) { f.Analytics_Events_Mode_Level_Fail("PoliceCarMode", 2); },
     same("FailPoliceCarMode_2")},
    {"FailNegative", [](FI& f) { f.Analytics_Events_Mode_Level_Fail("Mode1", -7); },
     same("FailMode1_-7")},
    {"StartedNegative",
     [](FI& f) { f.Analytics_Events_Mode_Level_Started("Mode1", -2147483647 - 1); },
     {"Level_Started_Mode1_-2147483648", "Started_Mode1_-2147483648", "Started_Mode1_-2147483648"}},
    {"Paused", [](FI& f) { f.Analytics_Events_Mode_Level_Paused("Mode2", 10); },
     same("Paused_Mode2_10")},
    {"LevelSelector", [](FI& f) { f.Analytics_Events_Level_Selector("Locked", -1); },
     same("Locked_-1")},
    {"WatchVideo", [](FI& f) { f.Analytics_Events_Watch_Video("Coins", 2); }, same("Coins_2")},
    {"CrossPromotion",
     [](FI& f) { f.Analytics_Events_Cross_Promotion_Click("https://x.test/a b", "com.x.y"); },
     same("User_Click_CP_com.x.y_https://x.test/a b")},
};

class EventTextTest : public AnalyticsTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventTextTest, BuildsItsTextsByPlainConcatenation) {
    GetParam().call(*sender);
    // Must stop the test here when nothing was recorded, since the next line reads element 0; it
    // also rules out duplicate events.
    ASSERT_EQ(fakes.analytics.events.size(), 1u);
    EXPECT_EQ(fakes.analytics.events[0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, EventTextTest, ::testing::ValuesIn(kEvents),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsTest, FirstSenderKeepsInstanceAndSurvives) {
    EXPECT_EQ(FI::instance(rt()).get(), sender);
    EXPECT_TRUE(rt().find_object("Firebase")->persistent());
    EXPECT_EQ(fakes.analytics.check_count, 1);

    // Added after the first has claimed the instance, then given a frame to start up; unlike the
    // ad policy, where the newest wins, the first sender stays.
    auto& second = rt().create_object("Firebase2").add_component<FI>();
    rt().run_frames(1);
    EXPECT_EQ(FI::instance(rt()).get(), sender);
    EXPECT_NE(&second, sender);
}

TEST_F(AnalyticsTest, EventsGoOutBeforeTheDependencyCheckFinishes) {
    sender->Analytics_Events_MainMenu_Panels_Selected("Garage");
    EXPECT_EQ(fakes.analytics.events.size(), 1u);
    // Even an unavailable result does not hold back later events, so sending depends on neither
    // the end nor the outcome of the check.
    fakes.analytics.complete_dependency_check(platform::DependencyStatus::Unavailable);
    sender->Analytics_Events_MainMenu_Panels_Selected("Garage");
    EXPECT_EQ(fakes.analytics.events.size(), 2u);
}

TEST_F(AnalyticsTest, NoSenderNoEvent) {
    rt().find_object("Firebase")->destroy();
    rt().run_frames(1);
    EXPECT_FALSE(FI::instance(rt()));
    // With the instance empty, the callback is not run, so no event is recorded.
    FI::instance(rt()).with([](FI& f) { f.Analytics_Events_MainMenu_Panels_Selected("Home"); });
    EXPECT_TRUE(fakes.analytics.events.empty());
}

}  // namespace
}  // namespace qv::game
