/*
 * Checks how LocalServices takes its settings, from script lines through set() and from a settings
 * object when the services are built. The two tables feed set() one name and value per test: the
 * first expects acceptance with err left empty, the second a refusal whose text is searched for a
 * fragment. Two of the later tests load a banner and move the host's clock on to see which outcome
 * arrives. Settings placed in settings_ take effect through make(), so the assignment has to come
 * first.
 */
#include <string>

#include "platform/local/json_file.h"
#include "tests/platform/local_services_fixture.h"

namespace qv::platform {
namespace {

struct Line {
    const char* name;
    const char* value;
};

class ScriptNamesTest : public LocalServicesTest, public ::testing::WithParamInterface<Line> {};

TEST_P(ScriptNamesTest, Accepted) {
    std::string err;
    EXPECT_TRUE(local().set(GetParam().name, GetParam().value, err)) << err;
    EXPECT_TRUE(err.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ScriptNamesTest,
    ::testing::Values(
        Line{"remote.Int_Pause", "true"}, Line{"remote.Banner_Menu", "false"},
        Line{"remote.fetch", "ok"}, Line{"remote.fetch", "fail"}, Line{"remote.fetch", "never"},
        Line{"remote.latency", "0.5"}, Line{"ads.banner.fill", "nofill"},
        Line{"ads.rectangle.fill", "invalid"}, Line{"ads.interstitial.fill", "nonetwork"},
        Line{"ads.latency", "0"}, Line{"ads.fill_rate", "0.25"},
        Line{"ads.interstitial.show", "fail"}, Line{"ads.full_screen.duration", "3"},
        Line{"ads.full_screen.auto_close", "false"}, Line{"mediation.app_open", "unready"},
        Line{"mediation.rewarded_video", "ready"},
        Line{"mediation.rewarded_video.result", "closed"},
        Line{"mediation.rewarded_interstitial", "unready"},
        Line{"mediation.rewarded_interstitial.result", "watched"},
        Line{"mediation.network", "flaky"}, Line{"mediation.latency", "2"},
        Line{"consent", "required"}, Line{"consent", "notrequired"}, Line{"consent", "fail"},
        Line{"consent.form", "unavailable"}, Line{"consent.show", "fail"},
        Line{"consent.latency", "0"}, Line{"analytics.dependencies", "unavailable"},
        Line{"notifications.permission", "denied"}, Line{"calendar.advance_days", "2"},
        Line{"rate.threshold", "10"}));

struct BadLine {
    const char* name;
    const char* value;
    const char* says;  // part of the error
};

class BadScriptLineTest : public LocalServicesTest,
                          public ::testing::WithParamInterface<BadLine> {};

TEST_P(BadScriptLineTest, RefusedWithAReason) {
    std::string err;
    EXPECT_FALSE(local().set(GetParam().name, GetParam().value, err));
    // Only a fragment has to match, so a row can give the allowed values or range without
    // repeating the whole message.
    EXPECT_NE(err.find(GetParam().says), std::string::npos) << err;
}

// The rows are of two kinds: names that match no setting, down to one missing letter in
// ads.banner.fil, and known names with a value they do not take. Case counts, so Nofill is refused
// where nofill is accepted. Among the latencies, 1s has trailing text, nan lies in no range, and
// 1e308 is a finite double far above 3600.
INSTANTIATE_TEST_SUITE_P(
    Refusals, BadScriptLineTest,
    ::testing::Values(BadLine{"network", "off", "unknown service setting 'network'"},
                      BadLine{"ads", "ok", "unknown service setting 'ads'"},
                      BadLine{"ads.", "ok", "unknown service setting 'ads.'"},
                      BadLine{"ads.banner.fil", "ok", "unknown service setting 'ads.banner.fil'"},
                      BadLine{"ads.banner.fill", "Nofill", "ok|nofill|fail|nonetwork|invalid"},
                      BadLine{"ads.latency", "-1", "seconds from 0 to 3600"},
                      BadLine{"ads.latency", "1s", "seconds from 0 to 3600"},
                      BadLine{"ads.latency", "nan", "seconds from 0 to 3600"},
                      BadLine{"ads.latency", "1e308", "seconds from 0 to 3600"},
                      BadLine{"ads.fill_rate", "1.5", "from 0 to 1"},
                      BadLine{"ads.click", "video", "banner|rectangle|interstitial"},
                      BadLine{"remote.Int_Pause", "yes", "true|false"},
                      BadLine{"remote.", "true", "unknown service setting 'remote.'"},
                      BadLine{"mediation.rewarded_video", "watched", "ready|unready"},
                      BadLine{"mediation.app_open.result", "watched", "unknown service setting"},
                      BadLine{"consent", "maybe", "required|notrequired|fail"},
                      BadLine{"consent.answer", "maybe", "obtained|closed"},
                      BadLine{"calendar.advance_days", "-1", "whole number"},
                      BadLine{"rate.threshold", "0", "whole number"}));

using LocalServicesSetupTest = LocalServicesTest;

TEST_F(LocalServicesSetupTest, RefusedValueLeavesTheBehaviourAsItWas) {
    set("ads.banner.fill", "nofill");
    std::string err;
    // An ASSERT, since the rest proves nothing if bogus was taken. The load below must still fail
    // with NoFill, the value set before it.
    ASSERT_FALSE(local().set("ads.banner.fill", "bogus", err));
    std::optional<AdError> error;
    auto view = services().ads.create_banner_view("ca-app-pub-3940256099942544/6300978111",
                                                  {320, 50}, AdPosition::Bottom);
    // The handler writes to error through a reference, so error is declared before view and
    // outlives it.
    view->set_events({.load_failed = [&](const AdError& e) { error = e; }});
    view->load({});
    // The answer to load() comes as the host's clock moves; 1.0 s is enough for the default
    // latency.
    host_.advance(1.0);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, AdErrorCode::NoFill);
}

TEST_F(LocalServicesSetupTest, ShippedSettingsBuildEveryServiceWithoutComplaint) {
    std::string err;
    auto settings = read_json_file(std::string(QV_SOURCE_DIR) + "/content/settings.json", err);
    ASSERT_TRUE(settings) << err;
    settings_ = *settings;
    make();
    // The streamed front() is evaluated only when the expectation fails, which means there is at
    // least one line to show.
    EXPECT_TRUE(host_.error_lines().empty()) << host_.error_lines().front();
    EXPECT_EQ(local().local_calendar().days().size(), 7u);
    // On a non-const json object, [] adds a null for an absent key, so a missing unit fails
    // is_string() instead of throwing.
    for (const char* unit : {"banner", "rectangle", "interstitial"})
        EXPECT_TRUE((*settings)["ads"]["units"][unit].is_string()) << unit;
    EXPECT_EQ((*settings)["consent"]["test_device_id"].get<std::string>().size(), 32u);
}

TEST_F(LocalServicesSetupTest, BadSettingIsNamedAndItsDefaultUsed) {
    settings_["ads"]["latency_seconds"] = "fast";
    settings_["consent"]["decision"] = "sometimes";
    make();
    // Exactly one line for each bad value, ads before consent; the ASSERT also keeps the two
    // indexes below in range.
    ASSERT_EQ(host_.error_lines().size(), 2u);
    EXPECT_NE(host_.error_lines()[0].find("ads.latency_seconds"), std::string::npos);
    EXPECT_NE(host_.error_lines()[1].find("consent.decision"), std::string::npos);

    bool loaded = false;
    auto view = services().ads.create_banner_view("ca-app-pub-3940256099942544/6300978111",
                                                  {320, 50}, AdPosition::Bottom);
    view->set_events({.loaded = [&] { loaded = true; }});
    view->load({});
    host_.advance(1.0);  // the default latency
    EXPECT_TRUE(loaded);
}

}  // namespace
}  // namespace qv::platform
