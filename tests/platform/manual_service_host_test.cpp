/*
 * Tests the manual host that the other platform tests rely on for time and storage. Timers set
 * with after() run only as advance() moves the clock, and work passed to post() runs right after
 * the timer that posted it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/manual_service_host.h"

namespace qv::platform::testing {
namespace {

TEST(ManualServiceHostTest, TimersRunInTimeOrderWithTheirPostedWork) {
    ManualServiceHost host;
    std::vector<std::string> order;
    host.after(2.0, [&] { order.push_back("late"); });
    host.after(1.0, [&] {
        order.push_back("early");
        host.post([&] { order.push_back("posted by early"); });
        host.after(0.5, [&] { order.push_back("set by early"); });
    });
    host.after(1.0, [&] { order.push_back("early, set second"); });
    // "early" sets a timer for 1.0 + 0.5 = 1.5, which falls inside this step and so runs in it.
    // Its posted work comes before the second timer due at 1.0, and "late" waits for 2.0.
    host.advance(1.9);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "posted by early", "early, set second",
                                               "set by early"}));
    EXPECT_DOUBLE_EQ(host.now(), 1.9);
    host.advance(0.1);
    EXPECT_EQ(order.back(), "late");
}

TEST(ManualServiceHostTest, OwnDataFolderIsRemovedAtTheEnd) {
    std::filesystem::path dir;
    {
        ManualServiceHost host;
        dir = host.data_dir();
        EXPECT_TRUE(std::filesystem::is_directory(dir));
    }
    // The host has left its scope, so its destructor must have deleted the folder.
    EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace qv::platform::testing
