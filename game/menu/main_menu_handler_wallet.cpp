#include <string>

#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/main_menu_handler_internal.h"
#include "game/progress/coins.h"

namespace qv::game {

using namespace menu_detail;

void MainMenuHandler::CheckCoinsAndDisableObject(int coinsRequired, Ref<Object> objectToDisable,
                                                 Ref<Object> objectToDisable2,
                                                 std::string playerPrefsKey) {
    auto& prefs = runtime().prefs();
    if (!Coins::Spend(prefs, coinsRequired)) {
        start_routine(ShowNotEnoughCoinsNotification());
        return;
    }
    set_text(coinText, Coins::Label(Coins::Balance(prefs)));
    show(objectToDisable, false);
    show(objectToDisable2, false);
    show(DriveButton, true);
    UnlockManager::UnlockItem(runtime(), playerPrefsKey);
    // The save flushes, which also makes the new balance durable.
    SaveUnlockedItems();
}

void MainMenuHandler::CheckCoinsAndDisableObject() {
    CheckCoinsAndDisableObject(coinsRequired, objectToDisable, objectToDisable2, playerPrefsKey);
}
void MainMenuHandler::CheckCoinsAndDisableObject1() {
    CheckCoinsAndDisableObject(coinsRequired2, objectToDisable3, objectToDisable4, playerPrefsKey1);
}
void MainMenuHandler::CheckCoinsAndDisableObject2() {
    CheckCoinsAndDisableObject(coinRequired3, objectToDisable5, objectToDisable6, playerPrefsKey2);
}
void MainMenuHandler::CheckCoinsAndDisableObject3() {
    CheckCoinsAndDisableObject(coinRequired4, objectToDisable7, objectToDisable8, playerPrefsKey3);
}
void MainMenuHandler::CheckCoinsAndDisableObject4() {
    CheckCoinsAndDisableObject(coinRequired5, objectToDisable9, objectToDisable10, playerPrefskey4);
}
void MainMenuHandler::CheckCoinsAndDisableObject5() {
    CheckCoinsAndDisableObject(coinRequired6, objectToDisable11, objectToDisable12,
                               playerPrefsKey5);
}
void MainMenuHandler::CheckCoinsAndDisableObject6() {
    CheckCoinsAndDisableObject(coinRequired7, objectToDisable13, objectToDisable14,
                               playerPrefsKey6);
}
void MainMenuHandler::CheckCoinsAndDisableObject7() {
    CheckCoinsAndDisableObject(coinRequired8, objectToDisable15, objectToDisable16,
                               playerPrefsKey7);
}
void MainMenuHandler::CheckCoinsAndDisableObject8() {
    CheckCoinsAndDisableObject(coinRequired9, objectToDisable17, objectToDisable18,
                               playerPrefsKey8);
}
void MainMenuHandler::CheckCoinsAndDisableObject9() {
    CheckCoinsAndDisableObject(coinRequired10, objectToDisable19, objectToDisable20,
                               playerPrefsKey9);
}

Routine MainMenuHandler::ShowNotEnoughCoinsNotification() {
    show(NotEnoughCoins, true);
    for (int i = 3; i >= 1; --i) {
        set_text(countdownText, std::to_string(i));
        co_await seconds(1);
    }
    show(NotEnoughCoins, false);
    set_text(countdownText, "");
}

void MainMenuHandler::CoinAddition() {
    set_text(coinText2, Coins::Label(Coins::Balance(runtime().prefs())));
}

void MainMenuHandler::CheckAndDisableObjects() {
    const struct {
        const std::string& name;
        const Ref<Object>& first;
        const Ref<Object>& second;
    } slots[] = {
        {playerPrefsKey, objectToDisable, objectToDisable2},
        {playerPrefsKey1, objectToDisable3, objectToDisable4},
        {playerPrefsKey2, objectToDisable5, objectToDisable6},
        {playerPrefsKey3, objectToDisable7, objectToDisable8},
        {playerPrefskey4, objectToDisable9, objectToDisable10},
        {playerPrefsKey5, objectToDisable11, objectToDisable12},
        {playerPrefsKey6, objectToDisable13, objectToDisable14},
        {playerPrefsKey7, objectToDisable15, objectToDisable16},
        {playerPrefsKey8, objectToDisable17, objectToDisable18},
        {playerPrefsKey9, objectToDisable19, objectToDisable20},
    };
    for (const auto& slot : slots) {
        if (!UnlockManager::IsItemUnlocked(runtime(), slot.name)) continue;
        show(slot.first, false);
        show(slot.second, false);
    }
}

void MainMenuHandler::SaveUnlockedItems() {
    UnlockManager::SaveUnlockedItems(runtime());
}

void MainMenuHandler::LoadUnlockedItems() {
    UnlockManager::LoadUnlockedItems(runtime());
}

}  // namespace qv::game
