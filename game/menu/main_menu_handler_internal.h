#pragma once

#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/object.h"
#include "engine/ui/ui.h"
#include "game/ads/remote_config_manager.h"
#include "game/services/firebase_initializer.h"

// Small steps every part of the menu controller repeats. Only the menu's own .cpp files include
// this header.
namespace qv::game::menu_detail {

inline void show_all(const std::vector<Ref<Object>>& list, bool active) {
    for (const auto& o : list) show(o, active);
}

inline bool is_shown(const Ref<Object>& o) {
    const Object* obj = o.get();
    return obj && obj->active_self();
}

inline void set_text(const Ref<Text>& t, const std::string& value) {
    if (Text* text = t.get()) text->text = value;
}

inline void set_interactable(const Ref<Button>& b, bool on) {
    if (Button* button = b.get()) button->interactable = on;
}

// Asks one placement of the ad policy; with no policy up nothing is asked.
inline void ask(Runtime& rt, void (RemoteConfigManager::*placement)()) {
    RemoteConfigManager::instance(rt).with([placement](RemoteConfigManager& p) { (p.*placement)(); });
}

// Reports a menu panel visit to analytics.
inline void report(Runtime& rt, const std::string& panel) {
    FirebaseInitializer::instance(rt).with(
        [&panel](FirebaseInitializer& f) { f.Analytics_Events_MainMenu_Panels_Selected(panel); });
}

}  // namespace qv::game::menu_detail
