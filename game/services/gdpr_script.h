#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/scene/registry.h"
#include "game/flow/scene_names.h"
#include "platform/consent/consent.h"

namespace qv::game {

// The consent step of the first scene: update the consent information, load the form when one
// is available, show it while consent is required, and in every case end with "Splash".
class GDPRScript : public Component {
public:
    // The test device that sees the form as a player in the EEA would; when left empty it comes
    // from the content settings ("consent.test_device_id").
    std::string TestDeviceID;

    std::shared_ptr<platform::ConsentForm> _consentForm;

    void start() override;

    void OnConsentInfoUpdated(std::optional<platform::ConsentError> error);
    void LoadConsentForm();
    void OnLoadConsentForm(std::shared_ptr<platform::ConsentForm> form,
                           std::optional<platform::ConsentError> error);
    void OnShowForm(std::optional<platform::ConsentError> error);

    static constexpr std::string_view kNextScene = kSplashScene;

    static void bind(Binder<GDPRScript>& b);

private:
    void GoOn();
    platform::ConsentRequest BuildRequest() const;
    Ref<GDPRScript> self();

    bool gone_on_ = false;
};

}  // namespace qv::game
