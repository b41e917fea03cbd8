#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// The rim set: shows one of three lists of rim objects. Indices: 0 GTR, 1 LFA, 2 F1.
class WheelsSwap : public qv::Component {
public:
    std::vector<qv::Ref<qv::Object>> gtrwheel;
    std::vector<qv::Ref<qv::Object>> lfawheels;
    std::vector<qv::Ref<qv::Object>> f1wheels;

    void start() override;

    void TyreSelectionButton(int i);

    static void bind(qv::Binder<WheelsSwap>& b);

private:
    void DisableAllTyres();
};

}  // namespace qv::game
