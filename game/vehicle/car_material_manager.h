#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// The car's paint: entry i of a material list goes to car body i. Applies the stored paint when
// its scene starts, and stores the paint whenever a setter runs (the garage calls them).
class CarMaterialManager : public qv::Component {
public:
    std::vector<qv::MaterialRef> blueMaterials;
    std::vector<qv::MaterialRef> blackMaterials;
    std::vector<qv::Ref<qv::Object>> cars;

    void start() override;

    void SetBlueMaterials();
    void SetBlackMaterials();

    static void bind(qv::Binder<CarMaterialManager>& b);
};

}  // namespace qv::game
