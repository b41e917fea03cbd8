#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/consent/consent.h"
#include "platform/local/json_file.h"
#include "platform/local/lifeline.h"
#include "platform/local/settings_table.h"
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

    // The defaults are the declared ones (settings_table()).
    struct Config {
        double latency_seconds{};
        ConsentDecision decision{};
        ConsentFormMode form_mode{};
        bool show_fails{};
    };

    // The "consent" settings (see platform/README.md).
    static const SettingsTable<Config>& settings_table();

    LocalConsent(ServiceHost& host, const SettingsFile& settings);

    void update(const ConsentRequest& request, Updated done) override;
    bool is_consent_form_available() const override;
    void load_form(FormLoaded done) override;
    ConsentStatus consent_status() const override;

    // The player's answer to the form that is up; refused when none is up.
    bool answer(ConsentAnswer answer, std::string& err);
    // A script's `set`: a "consent." setting ("consent" alone is the decision), or
    // "consent.answer"; nothing when `name` is neither.
    std::optional<bool> set(std::string_view name, std::string_view value, std::string& err);

    bool form_up() const { return static_cast<bool>(dismissed_); }

private:
    class Form;
    void show_form(std::function<void(std::optional<ConsentError>)> dismissed);
    void save();
    void trace(nlohmann::json fields) const;

    ServiceHost& host_;
    JsonFile file_;
    Config config_;
    bool updated_ = false;
    bool obtained_ = false;  // kept in the file
    ConsentStatus status_ = ConsentStatus::Unknown;
    std::function<void(std::optional<ConsentError>)> dismissed_;  // set while a form is up
    Lifeline lifeline_;
};

}  // namespace qv::platform
