#include "game/ads/app_open.h"

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "platform/mediation/mediation.h"

namespace qv::game {

void AppOpen::start() {
    object().make_persistent();
}

void AppOpen::on_pause(bool paused) {
    // No flag and no availability check here: whether an ad is ready is the package's call.
    if (!paused) return;
    if (auto* mediation = runtime().service<platform::Mediation>())
        mediation->show_app_open();
    else
        runtime().log().error("AppOpen: no ads-mediation service for the app-open ad.");
}

void AppOpen::bind(Binder<AppOpen>&) {}
QV_COMPONENT(AppOpen);

}  // namespace qv::game
