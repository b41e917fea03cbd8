/*
 * Checks the reminders scheduled when the app loses focus, using a fake notification service.
 * Losing focus schedules a repeating mission and a one-off daily reward, and regaining it cancels
 * what is pending. The sent list keeps growing through a test while the pending list is emptied by
 * a cancel, so the two together tell a fresh schedule from leftovers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "game/services/notification_handler.h"
#include "tests/game/props_fixture.h"

namespace qv::game {
namespace {

using namespace std::chrono_literals;
using testing::object;
using testing::PropsFixture;

class RemindersTest : public PropsFixture {
protected:
    void SetUp() override {
        enter({object("Reminders", true, {{{"type", "NotificationHandler"}}})});
    }
    auto& sent() { return fakes.notifications.sent; }
    auto& pending() { return fakes.notifications.pending; }
};

TEST_F(RemindersTest, InitialisesThePackageWhenTheSceneStarts) {
    EXPECT_EQ(fakes.notifications.initialize_count, 1);
    EXPECT_TRUE(sent().empty());
}

TEST_F(RemindersTest, LosingFocusSchedulesTheMissionAndTheDailyReward) {
    rt().set_focus(false);
    // Stops the test on a wrong count, since the code below indexes both entries and relies on the
    // mission coming first.
    ASSERT_EQ(sent().size(), 2u);

    const auto& mission = sent()[0];
    EXPECT_TRUE(mission.repeating);
    EXPECT_EQ(mission.content.title, "Quorvane: Urgent Mission");
    EXPECT_EQ(mission.content.text,
              "New police cars available! Transport them to the police station and earn rewards.");
    EXPECT_EQ(mission.delay, 3h);
    EXPECT_EQ(mission.repeat_interval, std::optional<std::chrono::seconds>(12h));

    const auto& reward = sent()[1];
    EXPECT_FALSE(reward.repeating);
    EXPECT_EQ(reward.content.title, "Your Daily Reward is ready!");
    EXPECT_EQ(reward.content.text, "Come back to claim it!");
    EXPECT_EQ(reward.delay, 24h);

    for (const auto& n : sent()) {
        EXPECT_EQ(n.content.custom_data, "From Notification");
        EXPECT_EQ(n.content.small_icon, "");
        EXPECT_EQ(n.content.large_icon, "");
    }
}

TEST_F(RemindersTest, ComingBackCancelsEverythingAndEachAbsenceSchedulesAfresh) {
    rt().set_focus(false);
    rt().set_focus(true);
    EXPECT_EQ(fakes.notifications.cancel_all_count, 1);
    EXPECT_TRUE(pending().empty());

    rt().set_focus(false);
    EXPECT_EQ(pending().size(), 2u);
    // Two from each absence. Only the second pair is pending, because coming back cancelled the
    // first.
    EXPECT_EQ(sent().size(), 4u);
    rt().set_focus(true);
    EXPECT_TRUE(pending().empty());
}

TEST_F(RemindersTest, NothingIsScheduledOnceTheSceneIsGone) {
    rt().enter_scene(std::make_unique<Scene>("Other"));
    // Runs a frame of the new scene before focus is lost, so a handler left over from the old
    // scene would show up as sent notifications.
    rt().run_frames(1);
    rt().set_focus(false);
    EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace qv::game
