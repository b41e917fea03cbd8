/*
 * Plays a consent SDK whose outcomes come from settings, the host's network state and a stored
 * answer. The usual path is update(), then load_form(), then show() on the loaded form, which ends
 * when answer() is called for the player. Update and load wait for the configured latency, then
 * trace their result and post the caller's callback as a separate step. The dismissed_ callback
 * doubles as the mark that a form is up, so showing and answering both depend on it. The request
 * passed to update() is traced but does not influence the decision.
 */
#include "platform/consent/local_consent.h"

#include "platform/local/choice.h"
#include "platform/local/script_value.h"

namespace qv::platform {

namespace {

constexpr ChoiceTable<ConsentDecision, 3> kDecisionWords{
    {{"required", ConsentDecision::Required},
     {"notrequired", ConsentDecision::NotRequired},
     {"fail", ConsentDecision::Fail}}};
constexpr ChoiceTable<ConsentFormMode, 3> kFormWords{{{"available", ConsentFormMode::Available},
                                                      {"unavailable", ConsentFormMode::Unavailable},
                                                      {"fail", ConsentFormMode::Fail}}};
// The words map to show_fails, so "ok" is false and "fail" is true.
constexpr ChoiceTable<bool, 2> kShowWords{{{"ok", false}, {"fail", true}}};
constexpr ChoiceTable<ConsentAnswer, 2> kAnswerWords{
    {{"obtained", ConsentAnswer::Obtained}, {"closed", ConsentAnswer::Closed}}};
constexpr ChoiceTable<ConsentStatus, 4> kStatusWords{{{"unknown", ConsentStatus::Unknown},
                                                      {"notrequired", ConsentStatus::NotRequired},
                                                      {"required", ConsentStatus::Required},
                                                      {"obtained", ConsentStatus::Obtained}}};
constexpr ChoiceTable<DebugGeography, 3> kGeographyWords{{{"disabled", DebugGeography::Disabled},
                                                          {"eea", DebugGeography::EEA},
                                                          {"not_eea", DebugGeography::NotEEA}}};

}  // namespace

// A one-time handle on the owner. The caller shares ownership of it and may keep it longer than
// the LocalConsent lives, so it holds a weak watch on the owner's lifeline beside the plain
// reference.
class LocalConsent::Form final : public ConsentForm {
public:
    Form(LocalConsent& owner, std::weak_ptr<const int> alive) : owner_(owner), alive_(alive) {}

    void show(std::function<void(std::optional<ConsentError>)> dismissed) override {
        // Must come before any use of owner_, which may no longer exist. In that case the
        // dismissed callback is not called.
        if (alive_.expired()) return;
        if (used_) {
            owner_.trace({{"call", "show_form"}});
            owner_.host_.post(owner_.lifeline_.guard([dismissed] {
                if (dismissed) dismissed(ConsentError{3, "This form has already been shown."});
            }));
            return;
        }
        // Marked before the owner decides, so a form whose showing fails is spent too and a new
        // one has to be loaded.
        used_ = true;
        owner_.show_form(std::move(dismissed));
    }

private:
    LocalConsent& owner_;
    std::weak_ptr<const int> alive_;
    bool used_ = false;
};

const SettingsTable<LocalConsent::Config>& LocalConsent::settings_table() {
    using C = Config;
    static const SettingsTable<C> table({
        setting::seconds<C>("consent.latency_seconds", &C::latency_seconds, 0.5)
            .alias("consent.latency")
            .noted("how long an update or a form load takes"),
        setting::choice<C>("consent.decision", kDecisionWords, &C::decision,
                           ConsentDecision::NotRequired)
            .alias("consent")
            .noted("what the next update decides"),
        setting::choice<C>("consent.form", kFormWords, &C::form_mode, ConsentFormMode::Available),
        setting::choice<C>("consent.show", kShowWords, &C::show_fails, false)
            .noted("whether showing the form fails"),
    });
    return table;
}

LocalConsent::LocalConsent(ServiceHost& host, const SettingsFile& settings)
    : host_(host),
      file_(host, std::string(kFileName)),
      config_(settings_table().read(settings, &host)) {
    if (auto doc = file_.load()) {
        // Three cases: "obtained" restores the answer, any other string such as "none" is a valid
        // file without consent, and anything else is moved aside as unreadable state.
        if (doc->is_object() && doc->contains("status") && (*doc)["status"] == "obtained")
            obtained_ = true;
        else if (!(doc->is_object() && doc->contains("status") && (*doc)["status"].is_string()))
            file_.move_aside(file_.path().string() + ": not a consent answer");
    }
    // Stored consent shows in the status before the first update, but updated_ stays false, so no
    // form is offered or loaded until an update succeeds.
    if (obtained_) status_ = ConsentStatus::Obtained;
}

void LocalConsent::trace(nlohmann::json fields) const {
    host_.trace("consent", std::move(fields));
}

void LocalConsent::save() {
    file_.save({{"status", obtained_ ? "obtained" : "none"}});
}

void LocalConsent::update(const ConsentRequest& request, Updated done) {
    // The device ids are not traced: only how many were sent.
    trace({{"call", "update"},
           {"under_age", request.tag_for_under_age_of_consent},
           {"debug_geography", choice_name(kGeographyWords, request.debug.geography)},
           {"test_devices", request.debug.test_device_ids.size()}});
    // Decision and network state are taken at the call, so a script's change during the latency
    // applies to the next update, not to this one.
    auto decision = config_.decision;
    bool reachable = host_.network_reachable();
    host_.after(config_.latency_seconds, lifeline_.guard([this, decision, reachable, done] {
        std::optional<ConsentError> error;
        // A missing network wins over the configured decision. Either failure leaves status_ and
        // updated_ as they were, so the result of an earlier successful update stays in force.
        if (!reachable) {
            error = ConsentError{2, "Network error: consent information could not be updated."};
        } else if (decision == ConsentDecision::Fail) {
            error = ConsentError{1, "Internal error: consent information could not be updated."};
        } else {
            updated_ = true;
            // NotRequired takes precedence over a stored answer, but obtained_ is kept. If a later
            // update decides Required, the status becomes Obtained again without asking the
            // player.
            status_ = decision == ConsentDecision::NotRequired ? ConsentStatus::NotRequired
                      : obtained_                              ? ConsentStatus::Obtained
                                                               : ConsentStatus::Required;
        }
        nlohmann::json line{{"event", "updated"}, {"status", choice_name(kStatusWords, status_)}};
        if (error) line["error"] = error->to_string();
        trace(line);
        host_.post(lifeline_.guard([done, error] {
            if (done) done(error);
        }));
    }));
}

bool LocalConsent::is_consent_form_available() const {
    // The Fail mode counts as available here: the caller is told there is a form, and the error
    // appears only when load_form() finishes.
    bool answer = updated_ && config_.form_mode != ConsentFormMode::Unavailable;
    trace({{"call", "is_consent_form_available"}, {"result", answer}});
    return answer;
}

void LocalConsent::load_form(FormLoaded done) {
    trace({{"call", "load_form"}});
    // Unlike the decision in update(), the form mode is read after the latency, so a change made
    // during the wait affects this load. The callback gets either a form or an error, never both.
    host_.after(config_.latency_seconds, lifeline_.guard([this, done] {
        std::shared_ptr<ConsentForm> form;
        std::optional<ConsentError> error;
        if (!updated_)
            error = ConsentError{4, "Consent information has not been updated."};
        else if (config_.form_mode == ConsentFormMode::Unavailable)
            error = ConsentError{5, "No consent form is available."};
        else if (config_.form_mode == ConsentFormMode::Fail)
            error = ConsentError{1, "Internal error: the consent form could not be loaded."};
        else
            form = std::make_shared<Form>(*this, lifeline_.watch());
        nlohmann::json line{{"event", "form_loaded"}, {"ok", !error}};
        if (error) line["error"] = error->to_string();
        trace(line);
        host_.post(lifeline_.guard([done, form, error] {
            if (done) done(form, error);
        }));
    }));
}

void LocalConsent::show_form(std::function<void(std::optional<ConsentError>)> dismissed) {
    trace({{"call", "show_form"}});
    std::optional<ConsentError> error;
    // A second form is refused while one is up, and the first form's callback stays in place to
    // receive the answer.
    if (dismissed_)
        error = ConsentError{3, "Another consent form is already shown."};
    else if (config_.show_fails)
        error = ConsentError{1, "Internal error: the consent form could not be shown."};
    if (error) {
        trace({{"event", "form_dismissed"}, {"error", error->to_string()}});
        // The refusal is posted too, so the caller's show() has returned before its callback runs.
        host_.post(lifeline_.guard([dismissed, error] {
            if (dismissed) dismissed(error);
        }));
        return;
    }
    // An empty callback still marks the form as up until it is answered.
    dismissed_ = dismissed ? std::move(dismissed) : [](std::optional<ConsentError>) {};
    trace({{"event", "form_up"}});
}

ConsentStatus LocalConsent::consent_status() const {
    return status_;
}

bool LocalConsent::answer(ConsentAnswer answer, std::string& err) {
    if (!dismissed_) {
        err = "consent: no consent form is up";
        return false;
    }
    // Closed skips this block: the status, the stored flag and the file stay unchanged.
    if (answer == ConsentAnswer::Obtained) {
        obtained_ = true;
        status_ = ConsentStatus::Obtained;
        save();
    }
    auto dismissed = std::move(dismissed_);
    // A moved-from std::function has an unspecified value, so it is cleared explicitly. This
    // happens before the callback is posted, so the callback already finds no form up and can show
    // another one.
    dismissed_ = nullptr;
    trace({{"event", "form_dismissed"},
           {"answer", choice_name(kAnswerWords, answer)},
           {"status", choice_name(kStatusWords, status_)}});
    // Needs no test for an empty callback, because show_form() stores a do-nothing function in
    // that case.
    host_.post(lifeline_.guard([dismissed] { dismissed(std::nullopt); }));
    return true;
}

std::optional<bool> LocalConsent::set(std::string_view name, std::string_view value,
                                      std::string& err) {
    if (auto done = settings_table().set(config_, name, value, err)) return done;
    if (name == "consent.answer") {
        ConsentAnswer a{};
        // An unknown word stops at set_choice() and returns false, so answer() is not reached. A
        // known word can still be refused when no form is up.
        return set_choice(kAnswerWords, name, value, a, err) && answer(a, err);
    }
    return std::nullopt;
}

}  // namespace qv::platform
