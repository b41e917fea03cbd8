#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// A notice that belongs to panels: once none of `panels` is shown, its object hides itself, so
// a "not enough coins" note closes with the lock panel it answered instead of staying over the
// next tab.
class CloseWith : public qv::Component {
public:
    std::vector<qv::Ref<qv::Object>> panels;

    void update() override;

    static void bind(qv::Binder<CloseWith>& b);
};

}  // namespace qv::game
