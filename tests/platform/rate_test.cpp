/*
 * Counts custom events towards the rate prompt and checks when it goes up, what an answer does and
 * that the count outlasts a run; the numbers rest on a threshold of three.
 */
#include <string>

#include "tests/platform/local_services_fixture.h"

namespace qv::platform {
namespace {

using RateTest = LocalServicesTest;

TEST_F(RateTest, PromptGoesUpWhenTheCountReachesTheThreshold) {
    auto& rate = services().rate;
    rate.increase_custom_event();
    rate.increase_custom_event();
    EXPECT_FALSE(local().rate_prompt_up());
    rate.increase_custom_event();
    EXPECT_TRUE(local().rate_prompt_up());
}

TEST_F(RateTest, LaterAsksAgainAfterAnotherThresholdAndNeverEndsTheAsking) {
    auto& rate = services().rate;
    for (int i = 0; i < 3; ++i) rate.increase_custom_event();
    set("rate.answer", "later");
    EXPECT_FALSE(local().rate_prompt_up());
    // "Later" took the prompt down and the count starts over, so three more events are needed.
    for (int i = 0; i < 3; ++i) rate.increase_custom_event();
    EXPECT_TRUE(local().rate_prompt_up());
    set("rate.answer", "never");
    // Ten events pass the threshold three times over, yet the prompt must stay down.
    for (int i = 0; i < 10; ++i) rate.increase_custom_event();
    EXPECT_FALSE(local().rate_prompt_up());

    std::string err;
    EXPECT_FALSE(local().set("rate.answer", "rate", err)) << "no prompt is up";
}

TEST_F(RateTest, CountSurvivesTheNextRun) {
    services().rate.increase_custom_event();
    services().rate.increase_custom_event();
    make();
    EXPECT_EQ(local().local_rate().count(), 2);
    // Two saved events plus this one make three.
    services().rate.increase_custom_event();
    EXPECT_TRUE(local().rate_prompt_up());
}

}  // namespace
}  // namespace qv::platform
