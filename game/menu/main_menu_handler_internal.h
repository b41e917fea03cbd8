#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/object.h"
#include "engine/ui/ui.h"
#include "game/ads/remote_config_manager.h"
#include "game/menu/main_menu_handler.h"
#include "game/services/firebase_initializer.h"

// Small steps every part of the menu controller repeats. Only the menu's own .cpp files include
// this header.
namespace qv::game::menu_detail {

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

namespace qv::game {

// One of the ten unlock slots, each field with the name the scene files give it: the price, the
// two lock objects (the first is the padlock on the item's picker), the item name in the unlock
// registry and the buy button's operation; then what the garage's Restore line calls the item,
// the value the item is stored under while the car wears it, and the lock panel that sells it.
struct MainMenuHandler::UnlockSlot {
    const char* price_field;
    int MainMenuHandler::*price;
    const char* lock_field;
    Ref<Object> MainMenuHandler::*lock;
    const char* lock2_field;
    Ref<Object> MainMenuHandler::*lock2;
    const char* item_field;
    std::string MainMenuHandler::*item;
    const char* buy_op;
    void (MainMenuHandler::*buy)();
    const char* restored_as;
    std::string_view worn_as;
    Ref<Object> MainMenuHandler::*lock_panel;
};

// One of the six livery countdowns: its panel and label, what its reward hides first, the
// livery's own lock panel, the unlock slot the livery is also sold in (whose locks the reward
// opens) and the completion of its rewarded ad.
struct MainMenuHandler::LiveryCountdown {
    Ref<Object> MainMenuHandler::*panel;
    Ref<Text> MainMenuHandler::*label;
    void (MainMenuHandler::*hide_first)();
    Ref<Object> MainMenuHandler::*own_panel;
    int unlock_slot;
    void (MainMenuHandler::*completion)(bool);
};

}  // namespace qv::game
