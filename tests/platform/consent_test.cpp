/*
 * Walks the consent flow in its required order: update the status, load a form, show it, then
 * answer it through the consent.answer setting. The update(), load() and show() helpers each start
 * one step and run the host until its callback has had time to arrive. The failure cases break one
 * step at a time and check that the earlier ones still succeed.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/local_services_fixture.h"

namespace qv::platform {
namespace {

class ConsentTest : public LocalServicesTest {
protected:
    static ConsentRequest request() {
        return {false, {DebugGeography::EEA, {"33BE2250B43518CCDA7DE426D04EE231"}}};
    }
    // An empty result means success, so the separate called flag is what tells success from a
    // callback that never ran.
    std::optional<ConsentError> update() {
        std::optional<ConsentError> got;
        bool called = false;
        services().consent.update(request(), [&](std::optional<ConsentError> e) {
            called = true;
            got = e;
        });
        host_.advance(1.0);
        EXPECT_TRUE(called);
        return got;
    }
    std::shared_ptr<ConsentForm> load() {
        std::shared_ptr<ConsentForm> got;
        services().consent.load_form([&](std::shared_ptr<ConsentForm> f, auto) { got = f; });
        // Covers the 1.0 second latency, so the callback has run before the local it captures goes
        // out of scope.
        host_.advance(1.0);
        return got;
    }
    // Shows the form; returns the dismissals it receives.
    std::shared_ptr<std::vector<std::optional<ConsentError>>> show(ConsentForm& form) {
        // Shared with the callback because the dismissal may come long after this helper returns,
        // when the form is answered.
        auto seen = std::make_shared<std::vector<std::optional<ConsentError>>>();
        form.show([seen](std::optional<ConsentError> e) { seen->push_back(e); });
        host_.run_posted();
        return seen;
    }
};

TEST_F(ConsentTest, RequiredIsReportedUntilTheFormIsAnswered) {
    auto& consent = services().consent;
    EXPECT_EQ(consent.consent_status(), ConsentStatus::Unknown);
    EXPECT_FALSE(update());
    EXPECT_EQ(consent.consent_status(), ConsentStatus::Required);
    EXPECT_TRUE(consent.is_consent_form_available());

    auto form = load();
    ASSERT_TRUE(form);
    auto dismissals = show(*form);
    EXPECT_TRUE(local().consent_form_up());
    // A form that goes up stays open without a dismissal until an answer is set.
    EXPECT_TRUE(dismissals->empty());

    set("consent.answer", "closed");
    host_.run_posted();
    ASSERT_EQ(dismissals->size(), 1u);
    // Closing without an answer is a normal dismissal with no error, and consent stays Required.
    EXPECT_FALSE((*dismissals)[0]);
    EXPECT_EQ(consent.consent_status(), ConsentStatus::Required);
    // The used form reports its refusal through the same dismissal callback, so a new one must be
    // loaded to ask again.
    auto reshown = show(*form);
    ASSERT_EQ(reshown->size(), 1u);
    EXPECT_TRUE((*reshown)[0]) << "a form is shown only once";

    auto again = load();
    ASSERT_TRUE(again);
    show(*again);
    set("consent.answer", "obtained");
    host_.run_posted();
    EXPECT_EQ(consent.consent_status(), ConsentStatus::Obtained);
    EXPECT_FALSE(local().consent_form_up());
}

TEST_F(ConsentTest, ObtainedConsentIsKeptForTheNextRun) {
    update();
    show(*load());
    set("consent.answer", "obtained");
    // Rebuilt before the dismissal is drained from the queue, so the answer must have been stored
    // when it was given.
    make();
    EXPECT_EQ(services().consent.consent_status(), ConsentStatus::Obtained);
    // The fixture's decision is still "required", yet a fresh update must not overwrite the
    // consent already obtained.
    update();
    EXPECT_EQ(services().consent.consent_status(), ConsentStatus::Obtained);
}

TEST_F(ConsentTest, NotRequiredStillOffersAForm) {
    set("consent", "notrequired");
    update();
    EXPECT_EQ(services().consent.consent_status(), ConsentStatus::NotRequired);
    EXPECT_TRUE(load());
}

// A row changes one setting or the network and names the step that must fail first.
struct FailureCase {
    const char* name;
    const char* setting;
    const char* value;
    bool reachable;
    const char* failing_step;  // "update", "load" or "show"
};

class ConsentFailureTest : public ConsentTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConsentFailureTest, StepFailsWithAnError) {
    const auto& c = GetParam();
    set(c.setting, c.value);
    host_.set_network_reachable(c.reachable);
    auto update_error = update();
    // Later steps make no sense after a failed update, and the status must still be Unknown.
    if (std::string(c.failing_step) == "update") {
        ASSERT_TRUE(update_error);
        EXPECT_EQ(services().consent.consent_status(), ConsentStatus::Unknown);
        return;
    }
    ASSERT_FALSE(update_error);
    std::optional<ConsentError> load_error;
    std::shared_ptr<ConsentForm> form;
    services().consent.load_form([&](auto f, auto e) {
        form = f;
        load_error = e;
    });
    host_.advance(1.0);
    if (std::string(c.failing_step) == "load") {
        // The two load failures differ here: with "unavailable" no form is on offer, while with
        // "fail" one is on offer but can't be loaded.
        EXPECT_EQ(services().consent.is_consent_form_available(),
                  std::string(c.value) != "unavailable");
        EXPECT_TRUE(load_error);
        EXPECT_FALSE(form);
        return;
    }
    ASSERT_TRUE(form);
    auto dismissals = show(*form);
    // A form that can't be shown still calls back once, with an error, so a waiting caller isn't
    // left hanging.
    ASSERT_EQ(dismissals->size(), 1u);
    EXPECT_TRUE((*dismissals)[0]);
    EXPECT_FALSE(local().consent_form_up());
}

// The offline row sets "required", which is already the fixture's decision, so its failure comes
// from the network alone.
INSTANTIATE_TEST_SUITE_P(
    Failures, ConsentFailureTest,
    ::testing::Values(FailureCase{"update_fails", "consent", "fail", true, "update"},
                      FailureCase{"offline", "consent", "required", false, "update"},
                      FailureCase{"no_form", "consent.form", "unavailable", true, "load"},
                      FailureCase{"load_fails", "consent.form", "fail", true, "load"},
                      FailureCase{"show_fails", "consent.show", "fail", true, "show"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsentTest, AnswerWithoutAFormUpIsRefused) {
    std::string err;
    EXPECT_FALSE(local().set("consent.answer", "obtained", err));
    EXPECT_NE(err.find("no consent form"), std::string::npos);
    EXPECT_EQ(services().consent.consent_status(), ConsentStatus::Unknown);
}

}  // namespace
}  // namespace qv::platform
