#include <gtest/gtest.h>

#include <string>

#include "tests/scenarios/content_run.h"

namespace qv::scenario_test {
namespace {

// Where the consent form is required, no ad is asked for or shown (banner, rectangle,
// interstitial, app-open, nor the mediation's start) before the player's answer; once it is
// given, the ads come up with the splash.
struct Answer {
    const char* name;
    const char* when;  // what the player does while the form is up
};

void PrintTo(const Answer& a, std::ostream* os) {
    *os << a.name;
}

class ConsentOrderTest : public ::testing::TestWithParam<Answer> {};

TEST_P(ConsentOrderTest, NoAdBeforeTheAnswer) {
    const ContentRun run(std::string("set consent.decision required\nwait 3\n") +
                         GetParam().when + "wait 14\nexpect scene MainMenu\n");
    EXPECT_EQ(run.exit_code(), 0) << run.output();
    const double answered = run.first({{"kind", "consent"}, {"status", "obtained"}});
    ASSERT_GT(answered, 1.0) << "the form should be up for a while";
    const auto ads = run.lines({{"kind", "ad"}});
    ASSERT_FALSE(ads.empty());
    for (const auto& ad : ads) EXPECT_GT(ad["t"].get<double>(), answered) << ad.dump();
    EXPECT_GT(run.first({{"kind", "ad"}, {"event", "impression"}, {"view", "banner"}}), answered);
}

INSTANTIATE_TEST_SUITE_P(
    Consent, ConsentOrderTest,
    ::testing::Values(Answer{"Obtained", "set consent.answer obtained\n"},
                      // Sent to the background with the form up: no app-open ad comes of it.
                      Answer{"AfterABackgroundTrip",
                             "pause on\nwait 1\npause off\nset consent.answer obtained\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::scenario_test
