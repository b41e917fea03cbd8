/*
 * Plays the consent flow with the test standing in for the SDK: complete_update answers the
 * request, complete_load or fail_load answers a form load, and dismiss closes the form. The script
 * under test reacts to each answer, and the tests count requests, loads and shows and read which
 * scene is active. A requested scene change lands at the end of a frame, so most checks of the
 * scene run one frame first. The path table covers flows that end, and the last test one that
 * keeps asking.
 */
#include <gtest/gtest.h>

#include "game/services/gdpr_script.h"
#include "tests/game/ads_fixture.h"

namespace qv::game {
namespace {

using platform::ConsentError;
using platform::ConsentStatus;

class ConsentTest : public testing::GameFixture {
protected:
    ConsentTest()
        : GameFixture({{"consent", {{"test_device_id", "0123456789ABCDEF0123456789ABCDEF"}}}}) {}

    // The network state is set before enter(), so the script finds it when it starts.
    void start(bool network = true) {
        rt().set_network_reachable(network);
        script = &make("GDPR").add_component<GDPRScript>();
        enter();
    }
    // Runs the end of the frame, where a requested scene load happens.
    std::string scene_after_frame() {
        rt().run_frames(1);
        return rt().active_scene_name();
    }

    // Borrowed from the object that holds the component, so it is good only while the "Test" scene
    // is loaded.
    GDPRScript* script = nullptr;
};

TEST_F(ConsentTest, NoNetworkGoesOnWithoutAnySdkCall) {
    start(false);
    // Read without running a further frame: enter() alone must already have brought the change.
    EXPECT_EQ(rt().active_scene_name(), "Splash");
    EXPECT_TRUE(fakes.consent.requests.empty());
    EXPECT_EQ(fakes.consent.load_count, 0);
}

TEST_F(ConsentTest, SendsTheRequestWithTheTestDeviceFromTheSettings) {
    start();
    ASSERT_EQ(fakes.consent.requests.size(), 1u);
    const auto& r = fakes.consent.requests[0];
    EXPECT_FALSE(r.tag_for_under_age_of_consent);
    EXPECT_EQ(r.debug.geography, platform::DebugGeography::EEA);
    EXPECT_EQ(r.debug.test_device_ids,
              (std::vector<std::string>{"0123456789ABCDEF0123456789ABCDEF"}));
    EXPECT_EQ(scene_after_frame(), "Test");  // waits for the update
}

// Every way the flow can end, each in "Splash".
struct ConsentPath {
    const char* name;
    std::function<void(platform::testing::FakeConsent&)> play;
    int loads;
    int shows;
    bool logs_error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
void PrintTo(const ConsentPath& p, std::ostream* os) {
    *os << p.name;
}

const ConsentPath kPaths[] = {
    {"UpdateFails",
     [](auto& c) {
         c.complete_update(ConsentError{1, "update failed"});
     },
     0, 0, true},
    {"NoFormAvailable",
     [](auto& c) {
         c.form_available = false;
         c.complete_update();
     },
     0, 0, false},
    {"NotRequired",
     [](auto& c) {
         // A form is loaded even when none is required; the status only decides whether it is
         // shown.
         c.status = ConsentStatus::NotRequired;
         c.complete_update();
         c.complete_load();
     },
     1, 0, false},
    {"AlreadyObtained",
     [](auto& c) {
         c.status = ConsentStatus::Obtained;
         c.complete_update();
         c.complete_load();
     },
     1, 0, false},
    {"LoadFails",
     [](auto& c) {
         c.status = ConsentStatus::Required;
         c.complete_update();
         c.fail_load(ConsentError{2, "load failed"});
     },
     1, 0, true},
    {"ShowFails",
     [](auto& c) {
         c.status = ConsentStatus::Required;
         c.complete_update();
         c.complete_load()->dismiss(ConsentError{3, "show failed"});
     },
     1, 1, true},
    {"AnsweredOnce",
     [](auto& c) {
         c.status = ConsentStatus::Required;
         c.complete_update();
         auto form = c.complete_load();
         // The status changes before the dismissal, which starts a second load. That load finds
         // the consent obtained and shows nothing, hence 2 loads and 1 show.
         c.status = ConsentStatus::Obtained;
         form->dismiss();
         c.complete_load();
     },
     2, 1, false},
    {"DismissedWhileStillRequired",
     [](auto& c) {
         c.status = ConsentStatus::Required;
         c.complete_update();
         c.complete_load()->dismiss();  // closed without an answer
         c.complete_load()->dismiss();
         c.status = ConsentStatus::Obtained;
         c.complete_load();
     },
     3, 2, false},
};

class ConsentPathTest : public ConsentTest, public ::testing::WithParamInterface<ConsentPath> {};

TEST_P(ConsentPathTest, EndsInSplash) {
    const auto& p = GetParam();
    start();
    // Cleared after the start, so that only lines logged while the path plays are judged.
    rt().log().clear();
    p.play(fakes.consent);
    EXPECT_EQ(scene_after_frame(), "Splash");
    EXPECT_EQ(fakes.consent.load_count, p.loads);
    int shows = 0;
    for (auto& f : fakes.consent.forms) shows += f->show_count;
    EXPECT_EQ(shows, p.shows);
    EXPECT_EQ(!rt().log().lines().empty() && rt().log().contains("Code: "), p.logs_error);
}

INSTANTIATE_TEST_SUITE_P(Paths, ConsentPathTest, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsentTest, FormIsShownAgainForAsLongAsConsentStaysRequired) {
    start();
    fakes.consent.status = ConsentStatus::Required;
    fakes.consent.complete_update();
    for (int round = 0; round < 3; ++round) {
        auto form = fakes.consent.complete_load();
        // A count of 1 in every round also shows that each load brings a new form; a reused one
        // would read 2 in the second round.
        EXPECT_EQ(form->show_count, 1);
        EXPECT_EQ(script->_consentForm, form);
        form->dismiss();
        EXPECT_EQ(scene_after_frame(), "Test") << round;
    }
}

}  // namespace
}  // namespace qv::game
