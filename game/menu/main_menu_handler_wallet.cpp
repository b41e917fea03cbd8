/*
 * Sells garage items for coins and keeps their lock objects in step with what is owned. A buy goes
 * from a slot number to a table row, whose member pointers pick the price, locks and item name out
 * of the handler, and then through the coin spend, the labels and the unlock list to the save. A
 * refused buy starts a short countdown notice instead. When the menu starts, the saved list is
 * loaded and checked against the same table.
 */
#include <string>

#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/main_menu_handler_internal.h"
#include "game/progress/coins.h"
#include "game/progress/keys.h"

namespace qv::game {

using namespace menu_detail;

// Spend both tests the price and takes the coins, so nothing below it may run on a refusal. With
// 500 coins, a price of 300 leaves 200 and removes both lock objects; a price of 600 leaves 500
// and only brings up the notice.
void MainMenuHandler::CheckCoinsAndDisableObject(int coinsRequired, Ref<Object> objectToDisable,
                                                 Ref<Object> objectToDisable2,
                                                 std::string playerPrefsKey) {
    auto& prefs = runtime().prefs();
    if (!Coins::Spend(prefs, coinsRequired)) {
        start_routine(ShowNotEnoughCoinsNotification());
        return;
    }
    // The balance is read back after the spend, so the label gets the reduced figure.
    // CoinLabels::Show then updates the other registered labels.
    set_text(coinText, Coins::Label(Coins::Balance(prefs)));
    CoinLabels::Show(runtime());
    show(objectToDisable, false);
    show(objectToDisable2, false);
    show(DriveButton, true);
    // Must precede the save, which writes the list as it stands. Saved the other way round, the
    // coins would be gone after a restart and the item with them.
    UnlockManager::UnlockItem(runtime(), playerPrefsKey);
    // The save flushes, which also makes the new balance durable.
    SaveUnlockedItems();
}

// Row order is the slot number, so inserting a row in the middle would shift the later slots. The
// numbering of the fields follows the row: row 5 has price 6, locks 11 and 12 (2 x 5 + 1 and + 2)
// and key 5. Row 0 leaves out the number on its price, first lock and key. Each string must stay
// paired with the member pointer beside it.
std::span<const MainMenuHandler::UnlockSlot> MainMenuHandler::unlock_slots() {
    using M = MainMenuHandler;
    // The field names are the class's own, irregular ones included ("coinsRequired2" but
    // "coinRequired3", "playerPrefskey4"); the scene files use them.
    static const UnlockSlot kSlots[] = {
        {"coinsRequired", &M::coinsRequired, "objectToDisable", &M::objectToDisable,
         "objectToDisable2", &M::objectToDisable2, "playerPrefsKey", &M::playerPrefsKey,
         "CheckCoinsAndDisableObject", &M::CheckCoinsAndDisableObject, "UAE livery",
         values::UAEMaterial, &M::UAE},
        {"coinsRequired2", &M::coinsRequired2, "objectToDisable3", &M::objectToDisable3,
         "objectToDisable4", &M::objectToDisable4, "playerPrefsKey1", &M::playerPrefsKey1,
         "CheckCoinsAndDisableObject1", &M::CheckCoinsAndDisableObject1, "UK livery",
         values::UKMaterial, &M::UK},
        {"coinRequired3", &M::coinRequired3, "objectToDisable5", &M::objectToDisable5,
         "objectToDisable6", &M::objectToDisable6, "playerPrefsKey2", &M::playerPrefsKey2,
         "CheckCoinsAndDisableObject2", &M::CheckCoinsAndDisableObject2, "Brazil livery",
         values::BrazilMaterial, &M::Brazil},
        {"coinRequired4", &M::coinRequired4, "objectToDisable7", &M::objectToDisable7,
         "objectToDisable8", &M::objectToDisable8, "playerPrefsKey3", &M::playerPrefsKey3,
         "CheckCoinsAndDisableObject3", &M::CheckCoinsAndDisableObject3, "Italy livery",
         values::ItalyMaterial, &M::Italy},
        {"coinRequired5", &M::coinRequired5, "objectToDisable9", &M::objectToDisable9,
         "objectToDisable10", &M::objectToDisable10, "playerPrefskey4", &M::playerPrefskey4,
         "CheckCoinsAndDisableObject4", &M::CheckCoinsAndDisableObject4, "Spain livery",
         values::SpainMaterial, &M::Spain},
        {"coinRequired6", &M::coinRequired6, "objectToDisable11", &M::objectToDisable11,
         "objectToDisable12", &M::objectToDisable12, "playerPrefsKey5", &M::playerPrefsKey5,
         "CheckCoinsAndDisableObject5", &M::CheckCoinsAndDisableObject5, "LFA rims", values::RimLFA,
         &M::V1},
        {"coinRequired7", &M::coinRequired7, "objectToDisable13", &M::objectToDisable13,
         "objectToDisable14", &M::objectToDisable14, "playerPrefsKey6", &M::playerPrefsKey6,
         "CheckCoinsAndDisableObject6", &M::CheckCoinsAndDisableObject6, "F1 rims", values::RimF1,
         &M::V2},
        {"coinRequired8", &M::coinRequired8, "objectToDisable15", &M::objectToDisable15,
         "objectToDisable16", &M::objectToDisable16, "playerPrefsKey7", &M::playerPrefsKey7,
         "CheckCoinsAndDisableObject7", &M::CheckCoinsAndDisableObject7, "USA livery",
         values::USALIVERY, &M::USALIVERY},
        {"coinRequired9", &M::coinRequired9, "objectToDisable17", &M::objectToDisable17,
         "objectToDisable18", &M::objectToDisable18, "playerPrefsKey8", &M::playerPrefsKey8,
         "CheckCoinsAndDisableObject8", &M::CheckCoinsAndDisableObject8, "UAE plates",
         values::PlateUAE, &M::UAEPLATE},
        {"coinRequired10", &M::coinRequired10, "objectToDisable19", &M::objectToDisable19,
         "objectToDisable20", &M::objectToDisable20, "playerPrefsKey9", &M::playerPrefsKey9,
         "CheckCoinsAndDisableObject9", &M::CheckCoinsAndDisableObject9, "UK plates",
         values::PlateUK, &M::UKPLATE},
    };
    return kSlots;
}

// The slot is used as an index without a range check, so callers must pass 0 to 9.
void MainMenuHandler::buy_unlock_slot(int slot) {
    const UnlockSlot& s = unlock_slots()[static_cast<std::size_t>(slot)];
    // The member pointers are resolved at the moment of the buy, so the price and item name are
    // the handler's current values.
    CheckCoinsAndDisableObject(this->*s.price, this->*s.lock, this->*s.lock2, this->*s.item);
}

// Counts 3, 2, 1 with a second for each, so the notice stays up for about three seconds. The text
// is cleared at the end so that no old digit remains.
Routine MainMenuHandler::ShowNotEnoughCoinsNotification() {
    show(NotEnoughCoins, true);
    for (int i = 3; i >= 1; --i) {
        set_text(countdownText, std::to_string(i));
        co_await seconds(1);
    }
    show(NotEnoughCoins, false);
    set_text(countdownText, "");
}

// Adds no coins: it only rewrites coinText2 from the stored balance, so the change must already be
// in the store.
void MainMenuHandler::CoinAddition() {
    set_text(coinText2, Coins::Label(Coins::Balance(runtime().prefs())));
}

// Only ever hides locks. Items not owned are skipped and their locks keep whatever state they had.
void MainMenuHandler::CheckAndDisableObjects() {
    for (const UnlockSlot& s : unlock_slots()) {
        if (!UnlockManager::IsItemUnlocked(runtime(), this->*s.item)) continue;
        show(this->*s.lock, false);
        show(this->*s.lock2, false);
    }
}

void MainMenuHandler::SaveUnlockedItems() {
    UnlockManager::SaveUnlockedItems(runtime());
}

void MainMenuHandler::LoadUnlockedItems() {
    UnlockManager::LoadUnlockedItems(runtime());
}

}  // namespace qv::game
