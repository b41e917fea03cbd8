/*
 * Drives the ad and calendar services from a scene component, so that the window has something to
 * draw. When the component starts, it initialises the ads, then creates and loads the banner views
 * its flags ask for, shows the calendar and may schedule an interstitial. Ad unit ids come from
 * the runtime's settings, and the views and the interstitial are held in members so that they
 * outlive start() and the callbacks.
 */
#include "tests/window/probe/service_probe.h"

#include <nlohmann/json.hpp>

#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "platform/services.h"

namespace qv::window::testing {

namespace {

std::string unit(const Runtime& rt, const char* slot) {
    const auto& s = rt.settings();
    // Each level is checked before it is indexed, because operator[] on a const json must not be
    // given an absent key. A slot without a unit yields an empty string.
    if (s.contains("ads") && s["ads"].contains("units") && s["ads"]["units"].contains(slot))
        return s["ads"]["units"][slot].get<std::string>();
    return {};
}

}  // namespace

void ServiceProbe::start() {
    auto* services = runtime().service<platform::Services>();
    // Without the services the probe does nothing.
    if (!services) return;
    auto& ads = services->ads;
    ads.initialize([](const platform::AdInitStatus&) {});
    if (banner) {
        views_.push_back(ads.create_banner_view(unit(runtime(), "banner"),
                                                ads.anchored_adaptive_full_width_size(),
                                                platform::AdPosition::Bottom));
        views_.back()->load({});
    }
    if (rectangle) {
        views_.push_back(ads.create_banner_view(unit(runtime(), "rectangle"),
                                                platform::AdSize::medium_rectangle(),
                                                platform::AdPosition::TopRight));
        views_.back()->load({});
    }
    if (calendar) services->calendar.show();
    // Zero still schedules an interstitial; only a negative delay turns it off.
    if (interstitialAfter >= 0)
        invoke(interstitialAfter, [this, services] {
            services->ads.load_interstitial(unit(runtime(), "interstitial"), {},
                                            [this](std::shared_ptr<platform::InterstitialAd> ad,
                                                   std::optional<platform::AdError>) {
                                                // Stored before it is shown, since the callback's
                                                // own pointer ends with the call. The pointer is
                                                // tested first, as a load may bring an error and no
                                                // ad.
                                                interstitial_ = std::move(ad);
                                                if (interstitial_ && interstitial_->can_show())
                                                    interstitial_->show();
                                            });
        });
}

void ServiceProbe::bind(Binder<ServiceProbe>& b) {
    b.field("banner", &ServiceProbe::banner)
        .field("rectangle", &ServiceProbe::rectangle)
        .field("calendar", &ServiceProbe::calendar)
        .field("interstitialAfter", &ServiceProbe::interstitialAfter);
}
QV_COMPONENT(ServiceProbe);

}  // namespace qv::window::testing
