/*
 * Finds the Light once at scene start, then leaves a routine switching it on and off for good. The
 * handle is looked up again before each switch, so a light that has gone is skipped.
 */
#include "game/vehicle/head_light.h"

#include <string>

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv::game {

void HeadLight::start() {
    spotlight = object().get_component_ref<Light>();
    if (!spotlight) {
        runtime().log().error("HeadLight on '" + object().path() + "' needs a Light");
        return;
    }
    start_routine(Blink());
}

Routine HeadLight::Blink() {
    for (;;) {
        // Both durations are read afresh on each pass; the defaults give 0.2 s lit and 2 s dark, a
        // 2.2 s cycle.
        if (Light* l = spotlight.get()) l->set_enabled(true);
        co_await seconds(flashDuration);
        if (Light* l = spotlight.get()) l->set_enabled(false);
        co_await seconds(flashInterval);
    }
}

void HeadLight::bind(Binder<HeadLight>& b) {
    b.field("flashDuration", &HeadLight::flashDuration)
        .field("flashInterval", &HeadLight::flashInterval)
        .validate([](HeadLight& c) -> std::string {
            if (!c.object().get_component<Light>()) return "needs a Light on its own object";
            return {};
        });
}
QV_COMPONENT(HeadLight);

}  // namespace qv::game
