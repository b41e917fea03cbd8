/*
 * Offers showing and hiding one object as two bound operations, which do nothing while the handle
 * is empty.
 */
#include "game/vehicle/stunt_controller_enabler.h"

namespace qv::game {

void StuntControllerEnabler::ActivateObject() {
    // Sets a fixed state rather than toggling, so calling twice ends the same as calling once.
    if (Object* o = objectToActivate.get()) o->set_active(true);
}

void StuntControllerEnabler::DeactivateObject() {
    if (Object* o = objectToActivate.get()) o->set_active(false);
}

void StuntControllerEnabler::bind(Binder<StuntControllerEnabler>& b) {
    b.field("objectToActivate", &StuntControllerEnabler::objectToActivate)
        .op("ActivateObject", &StuntControllerEnabler::ActivateObject)
        .op("DeactivateObject", &StuntControllerEnabler::DeactivateObject);
}
QV_COMPONENT(StuntControllerEnabler);

}  // namespace qv::game
