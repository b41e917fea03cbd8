#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/consent/consent.h"

namespace qv::platform::testing {

class FakeConsentForm final : public ConsentForm {
public:
    void show(std::function<void(std::optional<ConsentError>)> dismissed) override {
        ++show_count;
        on_dismissed = std::move(dismissed);
    }
    // The player closes the form (or the form fails with `error`).
    void dismiss(std::optional<ConsentError> error = std::nullopt) {
        if (auto fn = std::move(on_dismissed)) fn(error);
    }

    int show_count = 0;
    std::function<void(std::optional<ConsentError>)> on_dismissed;
};

// Records the requests; the test sets the status and completes each step when it chooses.
class FakeConsent final : public Consent {
public:
    void update(const ConsentRequest& request, Updated done) override {
        requests.push_back(request);
        update_done = std::move(done);
    }
    bool is_consent_form_available() const override { return form_available; }
    void load_form(FormLoaded done) override {
        ++load_count;
        load_done = std::move(done);
    }
    ConsentStatus consent_status() const override { return status; }

    void complete_update(std::optional<ConsentError> error = std::nullopt) {
        if (auto fn = std::move(update_done)) fn(error);
    }
    // Ends the waiting load with a new form, which it returns.
    std::shared_ptr<FakeConsentForm> complete_load() {
        auto form = std::make_shared<FakeConsentForm>();
        forms.push_back(form);
        if (auto fn = std::move(load_done)) fn(form, std::nullopt);
        return form;
    }
    void fail_load(ConsentError error) {
        if (auto fn = std::move(load_done)) fn(nullptr, error);
    }

    bool form_available = true;
    ConsentStatus status = ConsentStatus::Unknown;
    std::vector<ConsentRequest> requests;
    Updated update_done;
    FormLoaded load_done;
    int load_count = 0;
    std::vector<std::shared_ptr<FakeConsentForm>> forms;
};

}  // namespace qv::platform::testing
