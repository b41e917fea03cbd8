/*
 * Drives the mediation service through a host whose clock the tests move by hand, checking when
 * ads are available, when they go up and how their completions come back. Rewarded ads run as a
 * table: a row picks the video or the interstitial call, the settings scripted after
 * initialisation and whether the ad is closed early, and one test body plays them. The other tests
 * take the app-open ad, the banner and the trace lines. Order matters throughout: initialize()
 * needs an advance of the clock before ads can be shown, and callbacks are looked for after a
 * further advance or a run of the posted work.
 */
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/platform/local_services_fixture.h"

namespace qv::platform {
namespace {

enum class Kind { Video, Interstitial };
// CloseEarly is the one that makes the test act. PlayThrough just lets the clock run past the ad's
// end.
enum class Ending { PlayThrough, CloseEarly };

struct RewardedCase {
    const char* name;
    Kind kind;
    // Setting names and values, applied after initialisation has finished, so start-up itself runs
    // on the defaults. An empty list plays the ad with nothing changed.
    std::vector<std::pair<const char*, const char*>> script;
    Ending ending;
    bool expected;
};

class RewardedTest : public LocalServicesTest, public ::testing::WithParamInterface<RewardedCase> {
protected:
    // Both calls take the same completion type, which is what lets one test body cover the two
    // kinds of ad.
    void show(Mediation::RewardedCompletion completion) {
        auto& m = services().mediation;
        if (GetParam().kind == Kind::Video)
            m.show_rewarded_video(std::move(completion));
        else
            m.show_rewarded_interstitial(std::move(completion));
    }
};

TEST_P(RewardedTest, CompletionArrivesOnceOnTheMainThreadTellingWhetherWatched) {
    const auto& c = GetParam();
    services().mediation.initialize();
    // Initialisation completes as the clock moves. Without this step a rewarded ad would complete
    // with false whatever the row scripts, and the rows expecting true would fail.
    host_.advance(1.0);
    for (auto [name, value] : c.script) set(name, value);

    // Both lists are captured by reference and outlive the advances below, so a second or late
    // completion is recorded as well as the first.
    std::vector<bool> results;
    std::vector<std::thread::id> threads;
    show([&](bool watched) {
        results.push_back(watched);
        threads.push_back(std::this_thread::get_id());
    });
    EXPECT_TRUE(results.empty()) << "never on the caller's stack";

    if (c.ending == Ending::CloseEarly) {
        // The close has to come while the ad is still up, so the clock moves a short way first.
        // With the 30 s below, such a row runs 32 s after show().
        host_.advance(2.0);
        local().close_full_screen_ad();
    }
    host_.advance(30.0);  // past the ad's end and any late report of it

    // Stops the test if nothing arrived, since results[0] and threads[0] would then be read past
    // the end. After 30 s a size of 1 also rules out a second report.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], c.expected);
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    EXPECT_FALSE(local().full_screen_ad());
}

// The name in a row becomes the test's suffix through the lambda at the end, so names must differ
// and hold just letters, digits and underscores. A flaky network still ends in true when the ad is
// watched, while an unready ad gives false though nobody closed it.
INSTANTIATE_TEST_SUITE_P(
    Endings, RewardedTest,
    ::testing::Values(
        RewardedCase{"video_watched", Kind::Video, {}, Ending::PlayThrough, true},
        RewardedCase{"video_closed_early", Kind::Video, {}, Ending::CloseEarly, false},
        RewardedCase{"video_result_closed",
                     Kind::Video,
                     {{"mediation.rewarded_video.result", "closed"}},
                     Ending::PlayThrough,
                     false},
        RewardedCase{"video_unready",
                     Kind::Video,
                     {{"mediation.rewarded_video", "unready"}},
                     Ending::PlayThrough,
                     false},
        RewardedCase{"video_flaky_network",
                     Kind::Video,
                     {{"mediation.network", "flaky"}},
                     Ending::PlayThrough,
                     true},
        RewardedCase{"video_flaky_network_closed_early",
                     Kind::Video,
                     {{"mediation.network", "flaky"}},
                     Ending::CloseEarly,
                     false},
        RewardedCase{"interstitial_watched", Kind::Interstitial, {}, Ending::PlayThrough, true},
        RewardedCase{
            "interstitial_closed_early", Kind::Interstitial, {}, Ending::CloseEarly, false},
        RewardedCase{"interstitial_unready",
                     Kind::Interstitial,
                     {{"mediation.rewarded_interstitial", "unready"}},
                     Ending::PlayThrough,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

using MediationTest = LocalServicesTest;

TEST_F(MediationTest, AdsAreAvailableOnlyWhenInitialisedReadyAndOnline) {
    auto& m = services().mediation;
    EXPECT_FALSE(m.is_rewarded_video_available());
    m.initialize();
    host_.advance(1.0);
    EXPECT_TRUE(m.is_rewarded_video_available());
    EXPECT_TRUE(m.is_app_open_available());
    set("mediation.app_open", "unready");
    // Readiness is scripted per format: the app-open ad drops out while the rewarded interstitial
    // stays available.
    EXPECT_FALSE(m.is_app_open_available());
    EXPECT_TRUE(m.is_rewarded_interstitial_available());
    // Losing the network changes the answer at once, with no advance in between.
    host_.set_network_reachable(false);
    EXPECT_FALSE(m.is_rewarded_video_available());
}

// A caller gets its completion even when no ad can go up. It comes with the posted work, without
// the clock being advanced.
TEST_F(MediationTest, RewardedShownBeforeInitialisationCompletesWithFalse) {
    std::vector<bool> results;
    services().mediation.show_rewarded_video([&](bool w) { results.push_back(w); });
    host_.run_posted();
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_FALSE(local().full_screen_ad());
}

TEST_F(MediationTest, AppOpenGoesUpAndReportsItsCloseOnce) {
    auto& m = services().mediation;
    m.initialize();
    host_.advance(1.0);
    int closed = 0;
    m.show_app_open([&] { ++closed; });
    // The ad is up as soon as the call returns, before the clock moves.
    EXPECT_EQ(local().full_screen_ad(), FullScreenKind::AppOpen);
    local().close_full_screen_ad();
    // Ten more seconds give the ad's own end time to pass, so a second report after the close
    // would be counted here.
    host_.advance(10.0);
    EXPECT_EQ(closed, 1);

    m.show_app_open();  // no close callback, as the game asks
    host_.advance(10.0);
    EXPECT_FALSE(local().full_screen_ad());
}

TEST_F(MediationTest, InitialiseWithoutCompletionAndHideBannerAreTraced) {
    auto& m = services().mediation;
    m.initialize();
    m.hide_banner();
    host_.advance(1.0);
    EXPECT_TRUE(local().local_mediation().initialized());
    EXPECT_FALSE(local().mediation_banner_visible());
    int calls = 0;
    // Counts lines that belong to mediation and carry a call. The two calls above must leave two
    // such lines; lines from other sources are passed over.
    for (const auto& line : host_.traces_of("ad"))
        if (line.value("sdk", "") == "mediation" && line.contains("call")) ++calls;
    EXPECT_EQ(calls, 2);
}

// A livery countdown asks every frame; the trace records the answers, not the asking.
TEST_F(MediationTest, AvailabilityIsTracedOnlyWhenItsAnswerChanges) {
    auto& m = services().mediation;
    // Gathers the availability answers in trace order over the whole run, so the comparison below
    // is with the full history. A line without a call reads as an empty string and is skipped.
    auto asked = [&] {
        std::vector<std::pair<std::string, bool>> lines;
        for (const auto& line : host_.traces_of("ad")) {
            std::string call = line.value("call", "");
            if (line.value("sdk", "") == "mediation" && call.ends_with("_available"))
                lines.emplace_back(call, line.value("result", false));
        }
        return lines;
    };
    // In all 186 questions leave four lines: three asked too early give one false, 180 after
    // initialisation give one true, the video's first answer gets a line of its own, and two asked
    // offline give one false.
    for (int i = 0; i < 3; ++i) m.is_rewarded_interstitial_available();
    m.initialize();
    host_.advance(1.0);
    for (int i = 0; i < 180; ++i) m.is_rewarded_interstitial_available();
    m.is_rewarded_video_available();
    host_.set_network_reachable(false);
    m.is_rewarded_interstitial_available();
    m.is_rewarded_interstitial_available();

    using Line = std::pair<std::string, bool>;
    EXPECT_EQ(asked(), (std::vector<Line>{{"is_rewarded_interstitial_available", false},
                                          {"is_rewarded_interstitial_available", true},
                                          {"is_rewarded_video_available", true},
                                          {"is_rewarded_interstitial_available", false}}));
}

}  // namespace
}  // namespace qv::platform
