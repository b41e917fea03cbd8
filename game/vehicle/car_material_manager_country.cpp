/*
 * Dresses the car in one of eight liveries, each a constant row that reaches the component's
 * fields through member pointers. The setters and start() all end in apply(), which clears the
 * flags, paints the bodies, shows the livery's own flags and stores its value. ApplyStoredLivery()
 * turns a stored value back into a row. apply() indexes the material lists without a check, so
 * validate compares their sizes with the number of bodies.
 */
#include "game/vehicle/car_material_manager_country.h"

#include <array>

#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "game/progress/keys.h"
#include "game/vehicle/look_support.h"

namespace qv::game {

namespace {

using Materials = std::vector<MaterialRef> CarMaterialManagerCountry::*;
using Flags = std::vector<Ref<Object>> CarMaterialManagerCountry::*;
using Flag = Ref<Object> CarMaterialManagerCountry::*;

// One livery: what it stores, which finish it gives each body and which flags it shows.
struct Livery {
    // Written to the preferences by apply() and matched by ApplyStoredLivery(). The view owns no
    // text, so what it refers to must outlive the row.
    std::string_view value;
    Materials materials;
    // A row that gives {} here gets three null member pointers, which apply() skips.
    std::array<Flag, 3> single_flags;  // three single flag objects, or none
    Flags flag_list;                   // a list of flag objects, or none
    // Four liveries cover the car's stock decals: they show To_Enable and hide To_Disable.
    bool covers_decals;
    // Italy and Spain hide To_Disable once per object of their flag list rather than once per
    // body, so with no flags they leave it as it is.
    bool hide_per_flag;
};

using C = CarMaterialManagerCountry;

// Rows are filled by position, so they must follow the field order of Livery. apply() recognises
// this row by its address, so a copy of it would not be logged.
const Livery kUAE{values::UAEMaterial,
                  &C::UAEMaterials,
                  {&C::UaeFlag, &C::UaeFlag2, &C::UaeFlag3},
                  nullptr,
                  true,
                  false};
const Livery kUK{values::UKMaterial,
                 &C::UKMaterials,
                 {&C::UkFlag, &C::UkFlag2, &C::UkFlag3},
                 nullptr,
                 true,
                 false};
const Livery kBrazil{values::BrazilMaterial, &C::BrazilMaterial, {}, &C::BrazilFlag, false, false};
// With 2 bodies and 3 flags, To_Disable is hidden 6 times, to the same effect as once; the UK row
// does it twice.
const Livery kItaly{values::ItalyMaterial, &C::ItalyMaterial, {}, &C::ItalyFlag, true, true};
const Livery kSpain{values::SpainMaterial, &C::SpainMaterial, {}, &C::SpainFlag, true, true};
const Livery kNyanCat{values::NyanCat, &C::NiyanCatMaterial, {}, &C::Nyanflag, false, false};
const Livery kUSA{values::USALIVERY, &C::USALiveryMaterial, {}, &C::CamoFlag, false, false};
// The default livery pairs the Canada finish with the USA flag objects.
const Livery kCanada{values::CanadaMaterial,
                     &C::CanadaMaterials,
                     {&C::UsaFlag, &C::UsaFlag2, &C::UsaFlag3},
                     nullptr,
                     false,
                     false};

constexpr std::string_view kUAELogLine = "UAE WORKING";

// HideFlags() has to come first: it clears the previous livery's flags, and run later it would
// also clear the ones just shown.
void apply(C& c, const Livery& l) {
    c.HideFlags();
    if (l.covers_decals) look::set_active(c.To_Enable, true);
    if (&l == &kUAE) c.runtime().log().info(kUAELogLine);
    const auto& materials = c.*l.materials;
    // Flags are shown inside the body loop, so an empty car list shows none, though the value is
    // still stored. Further bodies only repeat the same flag calls.
    for (std::size_t i = 0; i < c.cars.size(); ++i) {
        look::paint_body(c.cars[i], materials[i]);
        for (Flag f : l.single_flags)
            if (f) look::set_active(c.*f, true);
        if (l.flag_list) {
            for (const auto& flag : c.*l.flag_list) {
                look::set_active(flag, true);
                if (l.hide_per_flag) look::set_all_active(c.To_Disable, false);
            }
        }
        if (l.covers_decals && !l.hide_per_flag) look::set_all_active(c.To_Disable, false);
    }
    set(c.runtime().prefs(), keys::CarMaterials, l.value);
}

}  // namespace

// Applying also stores, so an unrecognised preference is replaced by Canada's value here.
void CarMaterialManagerCountry::start() {
    ApplyStoredLivery(get(runtime().prefs(), keys::CarMaterials));
}

void CarMaterialManagerCountry::ApplyStoredLivery(const std::string& value) {
    // Canada is left out because it is the fallback and its value needs no test. A new livery must
    // be listed here, or its stored value would come back as Canada.
    for (const Livery* l : {&kUAE, &kUK, &kBrazil, &kItaly, &kSpain, &kNyanCat, &kUSA}) {
        if (value == l->value) {
            apply(*this, *l);
            return;
        }
    }
    apply(*this, kCanada);
}

void CarMaterialManagerCountry::SetUKMaterial() {
    apply(*this, kUK);
}
void CarMaterialManagerCountry::SetUAEMaterial() {
    apply(*this, kUAE);
}
void CarMaterialManagerCountry::SetCanadaMaterial() {
    apply(*this, kCanada);
}
void CarMaterialManagerCountry::SetBrazilMaterial() {
    apply(*this, kBrazil);
}
void CarMaterialManagerCountry::SetSpainMaterial() {
    apply(*this, kSpain);
}
void CarMaterialManagerCountry::SetItalyMaterial() {
    apply(*this, kItaly);
}
void CarMaterialManagerCountry::SetNyanCatMaterial() {
    apply(*this, kNyanCat);
}
void CarMaterialManagerCountry::SetUSALivery() {
    apply(*this, kUSA);
}

// Also registered as an operation, so it can run by itself; the paint, the decal objects and the
// stored livery then stay as they are. A flag field added for a new livery must be listed here
// too, or it would stay on after a change to another livery.
void CarMaterialManagerCountry::HideFlags() {
    for (Flag f : {&C::UsaFlag, &C::UsaFlag2, &C::UsaFlag3, &C::UaeFlag, &C::UaeFlag2, &C::UaeFlag3,
                   &C::UkFlag, &C::UkFlag2, &C::UkFlag3})
        look::set_active(this->*f, false);
    for (Flags list : {&C::BrazilFlag, &C::SpainFlag, &C::ItalyFlag, &C::Nyanflag, &C::CamoFlag})
        look::set_all_active(this->*list, false);
}

void CarMaterialManagerCountry::bind(Binder<CarMaterialManagerCountry>& b) {
    b.field("UKMaterials", &C::UKMaterials)
        .field("UAEMaterials", &C::UAEMaterials)
        .field("CanadaMaterials", &C::CanadaMaterials)
        .field("BrazilMaterial", &C::BrazilMaterial)
        .field("ItalyMaterial", &C::ItalyMaterial)
        .field("SpainMaterial", &C::SpainMaterial)
        .field("NiyanCatMaterial", &C::NiyanCatMaterial)
        .field("USALiveryMaterial", &C::USALiveryMaterial)
        .field("UsaFlag", &C::UsaFlag)
        .field("UsaFlag2", &C::UsaFlag2)
        .field("UsaFlag3", &C::UsaFlag3)
        .field("UaeFlag", &C::UaeFlag)
        .field("UaeFlag2", &C::UaeFlag2)
        .field("UaeFlag3", &C::UaeFlag3)
        .field("UkFlag", &C::UkFlag)
        .field("UkFlag2", &C::UkFlag2)
        .field("UkFlag3", &C::UkFlag3)
        .field("BrazilFlag", &C::BrazilFlag)
        .field("SpainFlag", &C::SpainFlag)
        .field("ItalyFlag", &C::ItalyFlag)
        .field("Nyanflag", &C::Nyanflag)
        .field("CamoFlag", &C::CamoFlag)
        .field("cars", &C::cars)
        .field("To_Disable", &C::To_Disable)
        .field("To_Enable", &C::To_Enable)
        .op("SetUKMaterial", &C::SetUKMaterial)
        .op("SetUAEMaterial", &C::SetUAEMaterial)
        .op("SetCanadaMaterial", &C::SetCanadaMaterial)
        .op("SetBrazilMaterial", &C::SetBrazilMaterial)
        .op("SetSpainMaterial", &C::SetSpainMaterial)
        .op("SetItalyMaterial", &C::SetItalyMaterial)
        .op("SetNyanCatMaterial", &C::SetNyanCatMaterial)
        .op("SetUSALivery", &C::SetUSALivery)
        .op("HideFlags", &C::HideFlags)
        .validate([](C& c) -> std::string {
            // Holds the material list of each row above; one left out would reach the indexing in
            // apply() with its size never compared.
            const std::pair<const char*, Materials> lists[] = {
                {"UKMaterials", &C::UKMaterials},
                {"UAEMaterials", &C::UAEMaterials},
                {"CanadaMaterials", &C::CanadaMaterials},
                {"BrazilMaterial", &C::BrazilMaterial},
                {"ItalyMaterial", &C::ItalyMaterial},
                {"SpainMaterial", &C::SpainMaterial},
                {"NiyanCatMaterial", &C::NiyanCatMaterial},
                {"USALiveryMaterial", &C::USALiveryMaterial}};
            for (const auto& [name, list] : lists) {
                auto err = look::check_materials(name, (c.*list).size(), c.cars.size());
                if (!err.empty()) return err;
            }
            return {};
        });
}
QV_COMPONENT(CarMaterialManagerCountry);

}  // namespace qv::game
