#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/consent/consent_form.h"
#include "platform/consent/consent_types.h"

namespace qv::platform {

// The consent-form SDK: it decides whether the player's data-protection consent is required,
// keeps the answer, and supplies the form that asks for it. The game never reads the answer
// beyond the status. Callbacks run on the main thread, never on the caller's stack.
class Consent {
public:
    using Updated = std::function<void(std::optional<ConsentError>)>;
    using FormLoaded =
        std::function<void(std::shared_ptr<ConsentForm>, std::optional<ConsentError>)>;

    virtual ~Consent() = default;

    // Asks whether consent is required for this player; `done` runs once the status is known
    // (no error) or the update failed.
    virtual void update(const ConsentRequest& request, Updated done) = 0;
    // Meaningful once an update has succeeded.
    virtual bool is_consent_form_available() const = 0;
    virtual void load_form(FormLoaded done) = 0;
    virtual ConsentStatus consent_status() const = 0;
};

}  // namespace qv::platform
