#pragma once

#include <functional>
#include <optional>

#include "platform/consent/consent_types.h"

namespace qv::platform {

// A loaded consent form. It can be shown once; to ask again, load a new one.
class ConsentForm {
public:
    virtual ~ConsentForm() = default;

    // `dismissed` runs once on the main thread: with no error when the player has closed the
    // form (answered or not), with an error when it could not be shown.
    virtual void show(std::function<void(std::optional<ConsentError>)> dismissed) = 0;
};

}  // namespace qv::platform
