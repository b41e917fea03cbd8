#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Switches between a blue and a black set of whole car objects, for two buttons.
class CarmaterialController : public qv::Component {
public:
    std::vector<qv::Ref<qv::Object>> blueCars;
    std::vector<qv::Ref<qv::Object>> blackCars;

    void OnBlueButtonClick();
    void OnBlackButtonClick();

    static void bind(qv::Binder<CarmaterialController>& b);

private:
    void SetBlueCarsActive(bool active);
    void SetBlackCarsActive(bool active);
};

}  // namespace qv::game
