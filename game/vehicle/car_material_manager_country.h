#pragma once

#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// The car's livery: a material per car body and the livery's flag objects. Applies the stored
// livery when its scene starts; the eight setters are the only writers of "car_materials".
class CarMaterialManagerCountry : public qv::Component {
public:
    std::vector<qv::MaterialRef> UKMaterials;
    std::vector<qv::MaterialRef> UAEMaterials;
    std::vector<qv::MaterialRef> CanadaMaterials;
    std::vector<qv::MaterialRef> BrazilMaterial;
    std::vector<qv::MaterialRef> ItalyMaterial;
    std::vector<qv::MaterialRef> SpainMaterial;
    std::vector<qv::MaterialRef> NiyanCatMaterial;
    std::vector<qv::MaterialRef> USALiveryMaterial;

    qv::Ref<qv::Object> UsaFlag;
    qv::Ref<qv::Object> UsaFlag2;
    qv::Ref<qv::Object> UsaFlag3;
    qv::Ref<qv::Object> UaeFlag;
    qv::Ref<qv::Object> UaeFlag2;
    qv::Ref<qv::Object> UaeFlag3;
    qv::Ref<qv::Object> UkFlag;
    qv::Ref<qv::Object> UkFlag2;
    qv::Ref<qv::Object> UkFlag3;

    std::vector<qv::Ref<qv::Object>> BrazilFlag;
    std::vector<qv::Ref<qv::Object>> SpainFlag;
    std::vector<qv::Ref<qv::Object>> ItalyFlag;
    std::vector<qv::Ref<qv::Object>> Nyanflag;
    std::vector<qv::Ref<qv::Object>> CamoFlag;

    std::vector<qv::Ref<qv::Object>> cars;
    std::vector<qv::Ref<qv::Object>> To_Disable;
    qv::Ref<qv::Object> To_Enable;

    void start() override;

    void SetUKMaterial();
    void SetUAEMaterial();
    void SetCanadaMaterial();
    void SetBrazilMaterial();
    void SetSpainMaterial();
    void SetItalyMaterial();
    void SetNyanCatMaterial();
    void SetUSALivery();
    void HideFlags();

    // Calls the setter named by a stored livery value; anything unrecognised is the Canada
    // livery. Shared by this component's start and the level manager's level start.
    void ApplyStoredLivery(const std::string& value);

    static void bind(qv::Binder<CarMaterialManagerCountry>& b);
};

}  // namespace qv::game
