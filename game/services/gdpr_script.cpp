/*
 * Runs the consent step as a chain of callbacks that ends by loading the next scene. The answer to
 * the update leads to loading a form, the loaded form is shown while consent is required, and
 * closing it loads again, so load and show repeat until consent is no longer required or a step
 * fails. Errors are logged and do not hold the player back. Each step looks the consent service up
 * afresh, and one that finds none goes on to the next scene.
 */
#include "game/services/gdpr_script.h"

#include "engine/scene/runtime.h"
#include "platform/game_settings.h"

namespace qv::game {

Ref<GDPRScript> GDPRScript::self() {
    // shared_from_this needs an object already owned by a shared_ptr, so this cannot be called
    // from a constructor.
    return Ref<GDPRScript>(std::static_pointer_cast<GDPRScript>(shared_from_this()));
}

void GDPRScript::start() {
    if (!runtime().network_reachable()) {
        GoOn();
        return;
    }
    auto* consent = runtime().service<platform::Consent>();
    if (!consent) {
        runtime().log().error("GDPRScript: no consent service; going on without consent.");
        GoOn();
        return;
    }
    Ref<GDPRScript> me = self();
    consent->update(BuildRequest(), [me](std::optional<platform::ConsentError> error) {
        me.with([&](GDPRScript& g) { g.OnConsentInfoUpdated(std::move(error)); });
    });
}

platform::ConsentRequest GDPRScript::BuildRequest() const {
    platform::ConsentRequest request;
    request.tag_for_under_age_of_consent = false;
    request.debug.geography = platform::DebugGeography::EEA;
    std::string device = TestDeviceID;
    // The component's own field wins over the content settings; with both empty the request names
    // no test device.
    if (device.empty())
        device = platform::GameSettings::read(runtime().settings()).consent_test_device;
    if (!device.empty()) request.debug.test_device_ids.push_back(device);
    return request;
}

void GDPRScript::OnConsentInfoUpdated(std::optional<platform::ConsentError> error) {
    if (error) {
        runtime().log().error(error->to_string());
        GoOn();
        return;
    }
    auto* consent = runtime().service<platform::Consent>();
    if (consent && consent->is_consent_form_available())
        LoadConsentForm();
    else
        GoOn();
}

void GDPRScript::LoadConsentForm() {
    auto* consent = runtime().service<platform::Consent>();
    if (!consent) {
        GoOn();
        return;
    }
    Ref<GDPRScript> me = self();
    consent->load_form([me](std::shared_ptr<platform::ConsentForm> form,
                            std::optional<platform::ConsentError> error) {
        me.with([&](GDPRScript& g) { g.OnLoadConsentForm(std::move(form), std::move(error)); });
    });
}

void GDPRScript::OnLoadConsentForm(std::shared_ptr<platform::ConsentForm> form,
                                   std::optional<platform::ConsentError> error) {
    if (error) {
        runtime().log().error(error->to_string());
        GoOn();
        return;
    }
    // Kept in a member so the form outlives this callback while it is on screen. A load that
    // brings no form replaces an earlier one with null, which the test below catches.
    _consentForm = std::move(form);
    auto* consent = runtime().service<platform::Consent>();
    const bool required = consent && consent->consent_status() == platform::ConsentStatus::Required;
    // A load that reports neither a form nor an error cannot be shown; going on beats waiting
    // forever on the first scene.
    if (!required || !_consentForm) {
        GoOn();
        return;
    }
    Ref<GDPRScript> me = self();
    _consentForm->show([me](std::optional<platform::ConsentError> error) {
        me.with([&](GDPRScript& g) { g.OnShowForm(std::move(error)); });
    });
}

void GDPRScript::OnShowForm(std::optional<platform::ConsentError> error) {
    if (error) {
        runtime().log().error(error->to_string());
        GoOn();
        return;
    }
    // Loads the form again; its callback shows it again while consent is still required.
    LoadConsentForm();
}

void GDPRScript::GoOn() {
    // Every path ends here once; a late or repeated callback must not load "Splash" twice.
    if (gone_on_) return;
    // Set before the scene load, so a callback arriving during that call already finds it true.
    gone_on_ = true;
    runtime().load_scene(std::string(kNextScene));
}

void GDPRScript::bind(Binder<GDPRScript>& b) {
    b.field("TestDeviceID", &GDPRScript::TestDeviceID)
        .op("LoadConsentForm", &GDPRScript::LoadConsentForm);
}
QV_COMPONENT(GDPRScript);

}  // namespace qv::game
