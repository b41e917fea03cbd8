/*
 * Picks one of three plate lists from a stored preference at start, and changes both the list and
 * the preference through a bound operation. Start only adds visibility, while the operation hides
 * all three lists before it shows one.
 */
#include "game/vehicle/number_plates_swap.h"

#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "game/progress/keys.h"
#include "game/vehicle/look_support.h"

namespace qv::game {

void NumberPlatesSwap::start() {
    // Only shows: the other plate sets keep their authored visibility, and nothing is stored.
    const std::string plate = get(runtime().prefs(), keys::NumberPlate);
    // USA has no test of its own: it shares the last branch with any value that is neither UK nor
    // UAE.
    if (plate == values::PlateUK)
        EnableWheels(uknumberplate);
    else if (plate == values::PlateUAE)
        EnableWheels(uaenumberplate);
    else
        EnableWheels(usanumberplate);
}

void NumberPlatesSwap::NumberPlateSwap(std::string NumberPlate) {
    // Hiding has to come before showing, or an object that sits in two lists could end up hidden.
    DisableNumberPlates();
    const std::vector<Ref<Object>>* shown = nullptr;
    if (NumberPlate == values::PlateUSA)
        shown = &usanumberplate;
    else if (NumberPlate == values::PlateUK)
        shown = &uknumberplate;
    else if (NumberPlate == values::PlateUAE)
        shown = &uaenumberplate;
    // Leaving before the write keeps an unknown name out of the preference.
    if (!shown) return;
    set(runtime().prefs(), keys::NumberPlate, NumberPlate);
    EnableWheels(*shown);
}

void NumberPlatesSwap::DisableNumberPlates() {
    look::set_all_active(usanumberplate, false);
    look::set_all_active(uknumberplate, false);
    look::set_all_active(uaenumberplate, false);
}

void NumberPlatesSwap::EnableWheels(const std::vector<Ref<Object>>& list) {
    look::set_all_active(list, true);
}

void NumberPlatesSwap::bind(Binder<NumberPlatesSwap>& b) {
    b.field("usanumberplate", &NumberPlatesSwap::usanumberplate)
        .field("uknumberplate", &NumberPlatesSwap::uknumberplate)
        .field("uaenumberplate", &NumberPlatesSwap::uaenumberplate)
        .op("NumberPlateSwap", &NumberPlatesSwap::NumberPlateSwap)
        .op("DisableNumberPlates", &NumberPlatesSwap::DisableNumberPlates);
}
QV_COMPONENT(NumberPlatesSwap);

}  // namespace qv::game
