/*
 * Looks the mediation service up once, on awake; a run without that service logs an error and
 * carries on.
 */
#include "game/ads/ads_init.h"

#include "engine/scene/runtime.h"
#include "platform/mediation/mediation.h"

namespace qv::game {

void Ads_Init::awake() {
    if (auto* mediation = runtime().service<platform::Mediation>())
        mediation->initialize();
    else
        runtime().log().error("Ads_Init: no ads-mediation service to start.");
}

void Ads_Init::bind(Binder<Ads_Init>&) {}
QV_COMPONENT(Ads_Init);

}  // namespace qv::game
