/*
 * Checks how local notifications are scheduled, saved, delivered and dropped. Most tests send one
 * repeating and one single notification and look at the result from up to three sides: the pending
 * list in memory, the JSON file in the data folder and the host's traces. Calling make() again
 * builds the services anew over the same folder, as a next run would, and advancing the host's
 * clock makes notifications fall due. Sending takes effect after initialize() and with permission
 * granted; the refusal cases take away one of the two.
 */
#include <chrono>
#include <fstream>
#include <string>

#include "platform/local/json_file.h"
#include "tests/platform/local_services_fixture.h"

namespace qv::platform {
namespace {

using namespace std::chrono_literals;

// The tests look notifications up by title, so the two titles must stay different.
const NotificationContent kMission{"Quorvane: Urgent Mission", "New police cars available!", "", "",
                                   "From Notification"};
const NotificationContent kDaily{"Your Daily Reward is ready!", "Come back to claim it!", "", "",
                                 "From Notification"};

class NotificationsTest : public LocalServicesTest {
protected:
    // The order is relied on: the file test reads the mission at index 0 and the daily reward at
    // index 1.
    void send_both() {
        auto& n = services().notifications;
        n.send_repeating(kMission, 3h, 12h);
        n.send(kDaily, 24h);
    }
    // Reads the saved file itself rather than asking the service. If it can't be read, the
    // expectation fails the test and a null value comes back, which counts as empty with size 0.
    nlohmann::json file() {
        std::string err;
        auto doc = read_json_file(host_.data_dir() / LocalNotifications::kFileName, err);
        EXPECT_TRUE(doc) << err;
        return doc ? (*doc)["pending"] : nlohmann::json();
    }
};

TEST_F(NotificationsTest, PendingNotificationsAreKeptInTheFileAcrossRuns) {
    services().notifications.initialize();
    send_both();

    auto pending = file();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0]["title"], kMission.title);
    EXPECT_EQ(pending[0]["custom_data"], "From Notification");
    // Times are saved in seconds, 3 h as 10800 and 12 h as 43200. The due time equals the delay
    // because the clock has not moved yet.
    EXPECT_EQ(pending[0]["due_seconds"], 3 * 3600.0);
    EXPECT_EQ(pending[0]["repeat_seconds"], 12 * 3600.0);
    EXPECT_EQ(pending[1]["due_seconds"], 24 * 3600.0);
    // A null repeat marks a notification that is delivered once.
    EXPECT_TRUE(pending[1]["repeat_seconds"].is_null());

    make();  // the next run reads the same folder
    auto mission = local().pending_notifications(kMission.title);
    ASSERT_EQ(mission.size(), 1u);
    EXPECT_EQ(mission[0].content.text, kMission.text);
    EXPECT_EQ(mission[0].repeat_seconds, 12 * 3600.0);
}

TEST_F(NotificationsTest, CancelledNotificationsAreGoneFromThePendingFile) {
    services().notifications.initialize();
    send_both();
    services().notifications.cancel_all();
    EXPECT_TRUE(file().empty());
    EXPECT_TRUE(local().pending_notifications(kMission.title).empty());
    // 48 h lies beyond both first due times, 3 h and 24 h, so anything left over would have been
    // delivered by now.
    host_.advance(48 * 3600.0);
    for (const auto& line : host_.traces_of("notification"))
        EXPECT_NE(line.value("event", ""), "delivered");
}

TEST_F(NotificationsTest, RepeatingOneMovesOnWhenDeliveredOneTimeOneGoes) {
    services().notifications.initialize();
    send_both();
    // Lands exactly on the mission's due time. Delivery moves it on by its repeat: 3 h + 12 h = 15
    // h.
    host_.advance(3 * 3600.0);
    auto mission = local().pending_notifications(kMission.title);
    ASSERT_EQ(mission.size(), 1u);
    EXPECT_EQ(mission[0].due_seconds, 15 * 3600.0);
    // Now at 24 h, exactly when the daily reward is due. It leaves the list, and the repeating
    // mission is the one entry still in the file.
    host_.advance(21 * 3600.0);
    EXPECT_TRUE(local().pending_notifications(kDaily.title).empty());
    EXPECT_EQ(file().size(), 1u);
}

struct RefusalCase {
    const char* name;
    bool initialise;
    const char* permission;
};

class NotificationRefusalTest : public NotificationsTest,
                                public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(NotificationRefusalTest, NothingIsScheduled) {
    set("notifications.permission", GetParam().permission);
    // The permission is scripted first, so in the denied row it is already refused when
    // initialisation runs.
    if (GetParam().initialise) services().notifications.initialize();
    send_both();
    EXPECT_TRUE(local().local_notifications().pending().empty());
    // A refused send must not even create the file.
    EXPECT_FALSE(std::filesystem::exists(host_.data_dir() / LocalNotifications::kFileName));
}

INSTANTIATE_TEST_SUITE_P(Refusals, NotificationRefusalTest,
                         ::testing::Values(RefusalCase{"not_initialised", false, "granted"},
                                           RefusalCase{"permission_denied", true, "denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

class CorruptNotificationsTest : public NotificationsTest,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(CorruptNotificationsTest, FileIsMovedAsideAndReported) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // make() loads it.
    std::ofstream(host_.data_dir() / LocalNotifications::kFileName) << GetParam();
    make();
    EXPECT_TRUE(local().local_notifications().pending().empty());
    ASSERT_EQ(host_.error_lines().size(), 1u);
    EXPECT_NE(host_.error_lines()[0].find("notifications.json"), std::string::npos);
    auto aside = host_.data_dir() / (std::string(LocalNotifications::kFileName) + ".corrupt-1");
    EXPECT_TRUE(std::filesystem::exists(aside));
}

// An id at the top of the range would overflow the next one handed out.
INSTANTIATE_TEST_SUITE_P(
    Files, CorruptNotificationsTest,
    ::testing::Values("{\"pending\": [1, 2",
                      R"({"next_id":3,"pending":[{"id":2147483647,"title":"a","text":"",)"
                      R"("small_icon":"","large_icon":"","custom_data":"","due_seconds":1,)"
                      R"("repeat_seconds":null}]})",
                      R"({"next_id":-5,"pending":[]})"));

}  // namespace
}  // namespace qv::platform
