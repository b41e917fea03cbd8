#pragma once

#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// The number-plate set: shows one of three lists of plate objects.
class NumberPlatesSwap : public qv::Component {
public:
    std::vector<qv::Ref<qv::Object>> usanumberplate;
    std::vector<qv::Ref<qv::Object>> uknumberplate;
    std::vector<qv::Ref<qv::Object>> uaenumberplate;

    void start() override;

    // "USA", "UK" or "UAE" (exact case) stores and shows that set; anything else hides all.
    void NumberPlateSwap(std::string NumberPlate);
    void DisableNumberPlates();

    static void bind(qv::Binder<NumberPlatesSwap>& b);

private:
    void EnableWheels(const std::vector<qv::Ref<qv::Object>>& list);
};

}  // namespace qv::game
