#pragma once

#include "engine/scene/registry.h"

namespace qv::game {

// Starts the ads-mediation package when its object is created; nothing waits for it.
class Ads_Init : public Component {
public:
    void awake() override;

    static void bind(Binder<Ads_Init>& b);
};

}  // namespace qv::game
