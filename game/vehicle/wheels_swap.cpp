/*
 * Shows one of three rim lists and stores the choice. Start turns the stored value into an index
 * and then takes the same path as the button, so both hide, show and store in the same order.
 */
#include "game/vehicle/wheels_swap.h"

#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "game/progress/keys.h"
#include "game/vehicle/look_support.h"

namespace qv::game {

void WheelsSwap::start() {
    const std::string rim = get(runtime().prefs(), keys::WheelSelection);
    int index = 0;  // GTR, also for anything unrecognised
    if (rim == values::RimLFA)
        index = 1;
    else if (rim == values::RimF1)
        index = 2;
    // This also writes the preference back, so an unrecognised value is replaced by the GTR one.
    TyreSelectionButton(index);
}

void WheelsSwap::TyreSelectionButton(int i) {
    DisableAllTyres();
    const std::vector<Ref<Object>>* shown = nullptr;
    std::string_view value;
    switch (i) {
        case 0:
            shown = &gtrwheel;
            value = values::RimGTR;
            break;
        case 1:
            shown = &lfawheels;
            value = values::RimLFA;
            break;
        case 2:
            shown = &f1wheels;
            value = values::RimF1;
            break;
        default:
            // The lists are already hidden here, so an index outside 0 to 2 shows no rims and
            // leaves the preference as it was.
            return;
    }
    // The pointer is set by now, because the one case that leaves it null has returned.
    look::set_all_active(*shown, true);
    set(runtime().prefs(), keys::WheelSelection, value);
}

void WheelsSwap::DisableAllTyres() {
    look::set_all_active(gtrwheel, false);
    look::set_all_active(lfawheels, false);
    look::set_all_active(f1wheels, false);
}

void WheelsSwap::bind(Binder<WheelsSwap>& b) {
    b.field("gtrwheel", &WheelsSwap::gtrwheel)
        .field("lfawheels", &WheelsSwap::lfawheels)
        .field("f1wheels", &WheelsSwap::f1wheels)
        .op("TyreSelectionButton", &WheelsSwap::TyreSelectionButton);
}
QV_COMPONENT(WheelsSwap);

}  // namespace qv::game
