#include "game/gameplay/night.h"

#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv::game {

const Night* Night::shown(Runtime& rt) {
    // Asked every frame by the window: the runtime's list of live components, not a walk.
    const Night* found = nullptr;
    rt.for_each_live<Night>([&](const Night& n) {
        if (!found && n.active_and_enabled()) found = &n;
    });
    return found;
}

void Night::start() {
    // The sun is the scene's; the scene is loaded again for the next level, which brings the
    // day back.
    for (Light* l : runtime().find_components<Light>())
        if (l->lightType == "directional") {
            l->color = moon;
            l->intensity = moonIntensity;
        }
    object().walk([&](Object& o) {
        if (const auto* lamp = o.get_component<NightLamp>())
            if (auto* light = o.get_component<Light>()) light->intensity = lamp->intensity;
    });
}

void Night::bind(Binder<Night>& b) {
    b.field("sky", &Night::sky)
        .field("haze", &Night::haze)
        .field("moon", &Night::moon)
        .field("moonIntensity", &Night::moonIntensity)
        .validate([](Night& n) -> std::string {
            if (!(n.moonIntensity >= 0 && n.moonIntensity <= 2)) return "moonIntensity: 0 to 2";
            return {};
        });
}
QV_COMPONENT(Night);

void NightLamp::bind(Binder<NightLamp>& b) {
    b.field("intensity", &NightLamp::intensity).validate([](NightLamp& l) -> std::string {
        if (!(l.intensity > 0 && l.intensity <= 10)) return "intensity: above 0, at most 10";
        return {};
    });
}
QV_COMPONENT(NightLamp);

}  // namespace qv::game
