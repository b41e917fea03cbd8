/*
 * Paints each car body from one of two material lists and stores the choice. start() goes through
 * the same setters as the buttons, so entering the scene also writes the preference again. The
 * setters index the lists by car without a check, which is why validate compares the list sizes
 * with the number of cars.
 */
#include "game/vehicle/car_material_manager.h"

#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "game/progress/keys.h"
#include "game/vehicle/look_support.h"

namespace qv::game {

void CarMaterialManager::start() {
    // Black needs an exact match; any other stored value falls to blue, which then replaces it in
    // the preferences.
    if (get(runtime().prefs(), keys::CarMaterial) == values::PaintBlack)
        SetBlackMaterials();
    else
        SetBlueMaterials();
}

void CarMaterialManager::SetBlueMaterials() {
    for (std::size_t i = 0; i < cars.size(); ++i) look::paint_body(cars[i], blueMaterials[i]);
    auto& prefs = runtime().prefs();
    set(prefs, keys::CarMaterial, values::PaintBlue);
    prefs.flush();
}

void CarMaterialManager::SetBlackMaterials() {
    for (std::size_t i = 0; i < cars.size(); ++i) look::paint_body(cars[i], blackMaterials[i]);
    // Left to the next flush by anyone, unlike blue.
    set(runtime().prefs(), keys::CarMaterial, values::PaintBlack);
}

void CarMaterialManager::bind(Binder<CarMaterialManager>& b) {
    b.field("blueMaterials", &CarMaterialManager::blueMaterials)
        .field("blackMaterials", &CarMaterialManager::blackMaterials)
        .field("cars", &CarMaterialManager::cars)
        .op("SetBlueMaterials", &CarMaterialManager::SetBlueMaterials)
        .op("SetBlackMaterials", &CarMaterialManager::SetBlackMaterials)
        .validate([](CarMaterialManager& c) -> std::string {
            auto err =
                look::check_materials("blueMaterials", c.blueMaterials.size(), c.cars.size());
            // The black list is looked at once the blue one has passed, so one error is reported
            // at a time.
            if (err.empty())
                err =
                    look::check_materials("blackMaterials", c.blackMaterials.size(), c.cars.size());
            return err;
        });
}
QV_COMPONENT(CarMaterialManager);

}  // namespace qv::game
