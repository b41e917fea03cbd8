#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/main_menu_handler_internal.h"
#include "game/progress/keys.h"

namespace qv::game {

using namespace menu_detail;

void MainMenuHandler::hide_lock_panels() {
    // A lock panel stacked over another hides the one underneath's buttons and leaves the
    // player with two prices for one car: one at a time, whatever opened it.
    for (auto* p : {&UAE, &UK, &Brazil, &Italy, &Spain, &USALIVERY, &V1, &V2, &UAEPLATE, &UKPLATE})
        show(*p, false);
}

bool MainMenuHandler::owns_item_sold_by(const Ref<Object>& lock_panel) const {
    for (const UnlockSlot& s : unlock_slots())
        if (this->*s.lock_panel == lock_panel) return !is_shown(this->*s.lock);
    return false;
}

bool MainMenuHandler::look_owned(std::string_view value) const {
    // The padlock on an item's picker (the first lock object of its unlock slot) goes when the
    // item is bought or rewarded; while it shows, the item is only being tried on.
    for (const UnlockSlot& s : unlock_slots())
        if (value == s.worn_as) return !is_shown(this->*s.lock);
    return true;
}

void MainMenuHandler::enter_garage() {
    auto& prefs = runtime().prefs();
    auto owned_or = [this](std::string v, std::string_view fallback) {
        return look_owned(v) ? v : std::string(fallback);
    };
    owned_materials_ = owned_or(get(prefs, keys::CarMaterials), values::CanadaMaterial);
    owned_wheels_ = owned_or(get(prefs, keys::WheelSelection), values::RimGTR);
    owned_plate_ = owned_or(get(prefs, keys::NumberPlate), values::PlateUSA);
    in_garage_ = true;
}

void MainMenuHandler::leave_garage() {
    // A livery countdown left running would pop its rewarded ad over the next screen.
    stopCoroutine();
    hide_lock_panels();
    wear_only_owned();
    in_garage_ = false;
}

void MainMenuHandler::wear_only_owned() {
    // What was tried on and not bought stays in the garage: the levels dress the car in what
    // the player owned when the garage opened, or else in the free look. The store may hold a
    // tried-on look from a run that ended in the garage after something flushed it.
    auto& prefs = runtime().prefs();
    const auto keep = [&](const StringKey& key, const std::string& owned, std::string_view free) {
        if (look_owned(get(prefs, key))) return;
        set(prefs, key, in_garage_ ? owned : std::string(free));
    };
    keep(keys::CarMaterials, owned_materials_, values::CanadaMaterial);
    keep(keys::WheelSelection, owned_wheels_, values::RimGTR);
    keep(keys::NumberPlate, owned_plate_, values::PlateUSA);
}

void MainMenuHandler::RestorePurchases() {
    LoadUnlockedItems();
    CheckAndDisableObjects();
    RestoreModeUnlocks();
    RestoreRewardedLivery();
    std::string list;
    auto add = [&list](std::string_view what) {
        list += (list.empty() ? "" : ", ") + std::string(what);
    };
    for (const UnlockSlot& s : unlock_slots())
        if (UnlockManager::IsItemUnlocked(runtime(), this->*s.item)) add(s.restored_as);
    if (const int k = get(runtime().prefs(), keys::Rewarded); k >= 1 && k <= 6) {
        const auto slot = static_cast<std::size_t>(countdown(k).unlock_slot);
        const char* rewarded = unlock_slots()[slot].restored_as;
        if (list.find(rewarded) == std::string::npos) add(rewarded);
    }
    if (get(runtime().prefs(), keys::ModeUnlocked) == 1) add("country mode");
    if (get(runtime().prefs(), keys::ModeUnlocked2) == 1) add("stunt mode");
    set_text(restoreText, list.empty() ? "Nothing to restore yet" : "Restored: " + list);
    if (Text* t = restoreText.get()) t->object().set_active(true);
}

}  // namespace qv::game
