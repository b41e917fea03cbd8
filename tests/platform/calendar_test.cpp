/*
 * Plays claims against the local calendar service and checks which day it accepts, what its click
 * listeners are told and when. Claims go through local().claim, which refuses unless the calendar
 * is up, while the day is moved on by the calendar.advance_days setting. An accepted claim does
 * not call listeners at once: the call waits in the host until run_posted(), so a test must run
 * that before comparing what was heard.
 */
#include <string>
#include <tuple>
#include <vector>

#include "tests/platform/local_services_fixture.h"

namespace qv::platform {
namespace {

struct Step {
    // Applied before the claim; 0 leaves the setting alone, so the claim falls on the same day as
    // the previous step.
    int advance_days;
    int day;
    bool accepted;
};

struct CalendarCase {
    const char* name;
    std::vector<Step> steps;
};

class CalendarTest : public LocalServicesTest {
protected:
    // Brings the calendar up so that only the day decides the answer, and closes it whatever that
    // answer is, so each step starts from a closed calendar.
    bool claim(int day, std::string& err) {
        services().calendar.show();
        bool ok = local().claim(day, err);
        local().local_calendar().close();
        return ok;
    }
};

class CalendarRulesTest : public CalendarTest,
                          public ::testing::WithParamInterface<CalendarCase> {};

TEST_P(CalendarRulesTest, OneClaimADayAndAMissedDayStartsAgain) {
    std::vector<int> heard;
    services().calendar.add_click_listener(
        [&](int day, int, std::string_view) { heard.push_back(day); });
    std::vector<int> expected;
    for (const auto& step : GetParam().steps) {
        // An advance of 2 passes over a whole day: after days 1 and 2 it makes 3 refused, and the
        // following step, with advance 0, gets day 1 accepted because the refusal did not use up
        // the day.
        if (step.advance_days) set("calendar.advance_days", std::to_string(step.advance_days));
        std::string err;
        EXPECT_EQ(claim(step.day, err), step.accepted) << "day " << step.day << ": " << err;
        if (step.accepted) expected.push_back(step.day);
    }
    host_.run_posted();
    EXPECT_EQ(heard, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CalendarRulesTest,
    ::testing::Values(CalendarCase{"first_claim_is_day_1", {{0, 2, false}, {0, 1, true}}},
                      CalendarCase{"second_claim_same_day_refused", {{0, 1, true}, {0, 2, false}}},
                      CalendarCase{"consecutive_days", {{0, 1, true}, {1, 2, true}, {1, 3, true}}},
                      CalendarCase{"missed_day_restarts",
                                   {{0, 1, true}, {1, 2, true}, {2, 3, false}, {0, 1, true}}},
                      CalendarCase{"after_last_day_back_to_1",
                                   {{0, 1, true}, {1, 2, true}, {1, 3, true}, {1, 1, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalendarTest, ListenerGetsTheDaysRewardAndPictureOnlyWhenShown) {
    std::vector<std::tuple<int, int, std::string>> heard;
    services().calendar.add_click_listener([&](int day, int reward, std::string_view picture) {
        heard.emplace_back(day, reward, std::string(picture));
    });
    std::string err;
    EXPECT_FALSE(local().claim(1, err)) << "the calendar is not up";
    services().calendar.show();
    EXPECT_TRUE(local().calendar_up());
    ASSERT_TRUE(local().claim(1, err)) << err;
    EXPECT_FALSE(local().calendar_up());
    EXPECT_TRUE(heard.empty()) << "never on the caller's stack";
    host_.run_posted();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_tuple(1, 100, std::string("coins_100")));
}

TEST_F(CalendarTest, RemovedListenerHearsNothing) {
    int heard = 0;
    auto id = services().calendar.add_click_listener([&](int, int, std::string_view) { ++heard; });
    std::string err;
    ASSERT_TRUE(claim(1, err));
    services().calendar.remove_click_listener(id);  // before the claim is delivered
    host_.run_posted();
    EXPECT_EQ(heard, 0);
}

TEST_F(CalendarTest, ProgressSurvivesTheNextRun) {
    std::string err;
    ASSERT_TRUE(claim(1, err));
    host_.run_posted();  // the claim is written once its listeners have run
    make();
    EXPECT_FALSE(local().claimable_day()) << "still the same day";
    set("calendar.advance_days", "1");
    // Lost progress would offer 1 here, as on a first run.
    EXPECT_EQ(local().claimable_day(), 2);
}

}  // namespace
}  // namespace qv::platform
