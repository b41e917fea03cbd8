#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/consent/consent.h"
#include "platform/local/json_file.h"
#include "platform/local/lifeline.h"
#include "platform/service_host.h"

namespace qv::platform {

// What the local SDK decides at an update.
enum class ConsentDecision { Required, NotRequired, Fail };
enum class ConsentFormMode { Available, Unavailable, Fail };
enum class ConsentAnswer { Obtained, Closed };

// The consent SDK as a local stand-in. Whether consent is required, whether a form is available
// and whether steps fail come from the "consent" settings and the script. The player's answer
// is kept in "consent.json" in the data folder, so consent once obtained stays obtained.
// While consent is required the status stays Required until a shown form is answered
// "obtained"; a form closed without an answer leaves it Required.
class LocalConsent final : public Consent {
public:
    static constexpr std::string_view kFileName = "consent.json";

    LocalConsent(ServiceHost& host, const nlohmann::json& settings);

    void update(const ConsentRequest& request, Updated done) override;
    bool is_consent_form_available() const override;
    void load_form(FormLoaded done) override;
    ConsentStatus consent_status() const override;

    // The player's answer to the form that is up; refused when none is up.
    bool answer(ConsentAnswer answer, std::string& err);
    // Script names: "" (the decision itself, "consent required"), and after "consent.":
    // "form", "show", "answer", "latency".
    bool set(std::string_view name, std::string_view value, std::string& err);

    bool form_up() const { return static_cast<bool>(dismissed_); }

private:
    class Form;
    void show_form(std::function<void(std::optional<ConsentError>)> dismissed);
    void save();
    void trace(nlohmann::json fields) const;

    ServiceHost& host_;
    JsonFile file_;
    double latency_seconds_ = 0.5;
    ConsentDecision decision_ = ConsentDecision::NotRequired;
    ConsentFormMode form_mode_ = ConsentFormMode::Available;
    bool show_fails_ = false;
    bool updated_ = false;
    bool obtained_ = false;  // kept in the file
    ConsentStatus status_ = ConsentStatus::Unknown;
    std::function<void(std::optional<ConsentError>)> dismissed_;  // set while a form is up
    Lifeline lifeline_;
};

}  // namespace qv::platform
