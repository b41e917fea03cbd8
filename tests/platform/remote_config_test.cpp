/*
 * Checks when fetched flags come into force and what get_bool gives before that, after a failure
 * and for missing or odd values. The tests pass make() the values the server is to offer, start a
 * fetch and advance the host's clock; a fetch takes two seconds here. Until one succeeds, get_bool
 * returns the caller's fallback, so most checks ask with a fallback opposite to the offered value.
 */
#include <string>
#include <vector>

#include "platform/local/json_file.h"
#include "tests/platform/local_services_fixture.h"

namespace qv::platform {
namespace {

class RemoteConfigTest : public LocalServicesTest {
protected:
    // Reads the values from the source tree. On failure the expectation fails the test and an
    // empty object comes back, so callers can still loop over it.
    static nlohmann::json shipped_values() {
        std::string err;
        auto doc = read_json_file(std::string(QV_SOURCE_DIR) + "/content/remote_config.json", err);
        EXPECT_TRUE(doc) << err;
        return doc ? *doc : nlohmann::json::object();
    }

    // Subscribes, fetches once and records every response.
    std::vector<FetchResponse>& fetch_once() {
        auto& rc = services().remote_config;
        // The handler appends to the member that is returned by reference, so a caller can hold
        // the result and look again after each advance.
        rc.subscribe_fetch_completed([this](const FetchResponse& r) { responses_.push_back(r); });
        rc.fetch({}, {});
        return responses_;
    }

    std::vector<FetchResponse> responses_;
};

TEST_F(RemoteConfigTest, ShippedValuesAreTheThirtyFourFlags) {
    auto values = shipped_values();
    ASSERT_TRUE(values.is_object());
    EXPECT_EQ(values.size(), 34u);
    for (const auto& [key, value] : values.items()) EXPECT_TRUE(value.is_boolean()) << key;
}

TEST_F(RemoteConfigTest, FetchThatNeverCompletesLeavesEveryFlagAtItsDefault) {
    auto values = shipped_values();
    make(values);
    set("remote.fetch", "never");
    auto& responses = fetch_once();
    host_.advance(3600.0);
    EXPECT_TRUE(responses.empty());
    for (const auto& [key, value] : values.items()) {
        // Asking with both fallbacks shows that no value is held: a stored true would fail the
        // first check and a stored false the second.
        EXPECT_FALSE(services().remote_config.get_bool(key, false)) << key;
        EXPECT_TRUE(services().remote_config.get_bool(key, true)) << key;
    }
}

struct FailureCase {
    const char* name;
    const char* fetch;
    // The offline row keeps the fetch set to "ok", so the failure there comes from the network
    // alone.
    bool reachable;
};

class RemoteFetchFailureTest : public RemoteConfigTest,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RemoteFetchFailureTest, FailedFetchReportsFailureAndBringsNoValues) {
    // The offered value is true and the fallback below is false, so a value that slipped through
    // would show.
    make({{"Int_Pause", true}});
    set("remote.fetch", GetParam().fetch);
    host_.set_network_reachable(GetParam().reachable);
    auto& responses = fetch_once();
    host_.advance(2.0);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].status, FetchStatus::Failure);
    EXPECT_FALSE(services().remote_config.get_bool("Int_Pause", false));
}

INSTANTIATE_TEST_SUITE_P(Failures, RemoteFetchFailureTest,
                         ::testing::Values(FailureCase{"set_to_fail", "fail", true},
                                           FailureCase{"offline", "ok", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteConfigTest, ValuesComeIntoForceWhenTheFetchCompletes) {
    // "Odd" holds the string "true", not a boolean, to show that text is not converted.
    make({{"Int_Pause", true}, {"Banner_Menu", false}, {"Odd", "true"}});
    auto& responses = fetch_once();
    // Stops 0.1 s short of the two seconds, so the response and the values are both seen to be
    // absent until the same moment.
    host_.advance(1.9);
    EXPECT_TRUE(responses.empty());
    EXPECT_FALSE(services().remote_config.get_bool("Int_Pause", false));
    host_.advance(0.1);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].status, FetchStatus::Success);

    auto& rc = services().remote_config;
    EXPECT_TRUE(rc.get_bool("Int_Pause", false));
    EXPECT_FALSE(rc.get_bool("Banner_Menu", true));
    EXPECT_TRUE(rc.get_bool("Absent", true)) << "a missing key gives the fallback";
    EXPECT_FALSE(rc.get_bool("Odd", false)) << "a value that is no boolean gives the fallback";
}

TEST_F(RemoteConfigTest, ScriptedValueReachesTheFetchUnderWayButNotTheValuesInForce) {
    make({{"Int_Pause", false}});
    fetch_once();
    set("remote.Int_Pause", "true");
    // The value changed after the fetch began, and the new one arrives: the server's values are
    // taken at completion, not at the start.
    host_.advance(2.0);
    EXPECT_TRUE(services().remote_config.get_bool("Int_Pause", false));

    set("remote.Int_Pause", "false");
    EXPECT_TRUE(services().remote_config.get_bool("Int_Pause", false))
        << "the server's change arrives only with the next fetch";
}

TEST_F(RemoteConfigTest, EveryHandlerHearsEveryFetchUntilUnsubscribed) {
    auto& rc = services().remote_config;
    int first = 0, second = 0;
    auto a = rc.subscribe_fetch_completed([&](const FetchResponse&) { ++first; });
    rc.subscribe_fetch_completed([&](const FetchResponse&) { ++second; });
    rc.fetch({}, {});
    host_.advance(2.0);
    rc.fetch({}, {});
    // The second fetch is under way at this point. Leaving now is still in time, so the first
    // handler counts one event and the second counts two.
    rc.unsubscribe_fetch_completed(a);  // before the second event is delivered
    host_.advance(2.0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

}  // namespace
}  // namespace qv::platform
