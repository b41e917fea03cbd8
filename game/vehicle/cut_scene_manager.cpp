#include "game/vehicle/cut_scene_manager.h"

#include <string>

#include "engine/scene/runtime.h"
#include "game/ads/remote_config_manager.h"

namespace qv::game {

void CutSceneManager::start() {
    RemoteConfigManager::instance(runtime()).with([](RemoteConfigManager& ads) { ads.HideRectangle(); });
    show(currentObjectIndex, true);
    start_routine(Steps());
}

Routine CutSceneManager::Steps() {
    for (int step = 1; step < kShots; ++step) {
        co_await seconds(delayTime);
        show(currentObjectIndex, false);
        ++currentObjectIndex;
        show(currentObjectIndex, true);
    }
}

// The load check keeps four entries; a scene built in code without them skips the missing
// shots instead of reading past the list.
void CutSceneManager::show(int index, bool on) {
    if (index < 0 || index >= static_cast<int>(objects.size())) return;
    if (Object* o = objects[static_cast<std::size_t>(index)].get()) o->set_active(on);
}

void CutSceneManager::bind(Binder<CutSceneManager>& b) {
    b.field("objects", &CutSceneManager::objects)
        .field("delayTime", &CutSceneManager::delayTime)
        .field("currentObjectIndex", &CutSceneManager::currentObjectIndex)
        .validate([](CutSceneManager& c) -> std::string {
            // Every shot from the first one shown to the last must be in the list.
            if (c.currentObjectIndex < 0) return "'currentObjectIndex' must not be negative";
            std::size_t needed = static_cast<std::size_t>(c.currentObjectIndex) + kShots;
            if (c.objects.size() < needed)
                return "'objects' needs at least " + std::to_string(needed) +
                       " entries for a cut-scene of " + std::to_string(kShots) + " shots, has " +
                       std::to_string(c.objects.size());
            return {};
        });
}
QV_COMPONENT(CutSceneManager);

}  // namespace qv::game
