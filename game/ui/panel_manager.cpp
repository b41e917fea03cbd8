#include "game/ui/panel_manager.h"

#include <algorithm>

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/transform.h"

namespace qv::game {

void PanelManager::start() {
    for (std::size_t i = 1; i < panels.size(); ++i)
        if (Object* p = panels[i].get()) p->set_active(false);
    currentPanelIndex = 0;
    // Panel 0 keeps its authored scale until it is first changed away from.
    if (Object* p = current()) p->set_active(true);
}

void PanelManager::SwitchPanel(int panelIndex) {
    if (panelIndex < 0 || panelIndex >= static_cast<int>(panels.size())) return;
    if (panelIndex == currentPanelIndex) return;
    start_routine(Change(panelIndex));
}

Routine PanelManager::Change(int panelIndex) {
    const Vec3 zero{0, 0, 0};
    const Vec3 one{1, 1, 1};

    // Elapsed time is summed in double and compared with the clock's slack, like the engine's
    // own waits, so a half of 0.5 s at 60 frames a second takes 30 frames, not 31.

    // Shrink the current panel to nothing.
    Vec3 from = current() ? current()->transform().local_scale() : one;
    for (double e = 0; e + Clock::kEpsilon < transitionSpeed;) {
        float k = std::clamp(blend(static_cast<float>(e / transitionSpeed)), 0.f, 1.f);
        if (Object* p = current()) p->transform().set_local_scale(from + (zero - from) * k);
        e += runtime().clock().delta_time_exact();
        co_await next_frame();
    }

    // It keeps the last scale it reached; the next change into it grows it from zero anyway.
    if (Object* p = current()) p->set_active(false);
    currentPanelIndex = panelIndex;
    if (Object* p = current()) p->set_active(true);

    // Grow the new one from nothing.
    for (double e = 0; e + Clock::kEpsilon < transitionSpeed;) {
        float k = std::clamp(blend(static_cast<float>(e / transitionSpeed)), 0.f, 1.f);
        if (Object* p = current()) p->transform().set_local_scale(zero + (one - zero) * k);
        e += runtime().clock().delta_time_exact();
        co_await next_frame();
    }
    if (Object* p = current()) p->transform().set_local_scale(one);
}

float PanelManager::blend(float progress) const {
    return transitionCurve.keys.empty() ? progress : transitionCurve.evaluate(progress);
}

Object* PanelManager::current() const {
    if (currentPanelIndex < 0 || currentPanelIndex >= static_cast<int>(panels.size()))
        return nullptr;
    return panels[static_cast<std::size_t>(currentPanelIndex)].get();
}

void PanelManager::bind(Binder<PanelManager>& b) {
    b.field("panels", &PanelManager::panels)
        .field("transitionSpeed", &PanelManager::transitionSpeed)
        .field("transitionCurve", &PanelManager::transitionCurve)
        .field("currentPanelIndex", &PanelManager::currentPanelIndex)
        .op("SwitchPanel", &PanelManager::SwitchPanel)
        .validate([](PanelManager& c) -> std::string {
            if (c.panels.empty()) return "'panels' needs at least one panel";
            return {};
        });
}
QV_COMPONENT(PanelManager);

}  // namespace qv::game
