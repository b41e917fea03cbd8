/*
 * Shows one of two sets of car objects and hides the other. Both setters write the same preference
 * key, whether they turn their set on or off, so the last call decides what is stored.
 */
#include "game/vehicle/carmaterial_controller.h"

#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "game/progress/keys.h"
#include "game/vehicle/look_support.h"

namespace qv::game {

// Black goes off first: in the other order, its write would replace the blue just stored.
void CarmaterialController::OnBlueButtonClick() {
    SetBlackCarsActive(false);
    SetBlueCarsActive(true);
}

void CarmaterialController::OnBlackButtonClick() {
    SetBlueCarsActive(false);
    SetBlackCarsActive(true);
}

void CarmaterialController::SetBlueCarsActive(bool active) {
    look::set_all_active(blueCars, active);
    set(runtime().prefs(), keys::SelectedCarColor, active ? values::PaintBlue : "");
}

void CarmaterialController::SetBlackCarsActive(bool active) {
    look::set_all_active(blackCars, active);
    set(runtime().prefs(), keys::SelectedCarColor, active ? values::PaintBlack : "");
}

void CarmaterialController::bind(Binder<CarmaterialController>& b) {
    b.field("blueCars", &CarmaterialController::blueCars)
        .field("blackCars", &CarmaterialController::blackCars)
        .op("OnBlueButtonClick", &CarmaterialController::OnBlueButtonClick)
        .op("OnBlackButtonClick", &CarmaterialController::OnBlackButtonClick);
}
QV_COMPONENT(CarmaterialController);

}  // namespace qv::game
