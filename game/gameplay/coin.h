#pragma once

#include "engine/core/handle.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {
class Text;
}

namespace qv::game {

// A coin pickup: any collider that touches it takes 10 coins, and the coin goes.
class Coin : public qv::Component {
public:
    static constexpr int kValue = 10;

    qv::AudioClipRef coinSound;
    qv::Ref<qv::Text> coinText;

    void start() override;
    void on_trigger_enter(qv::Collider& other) override;

    static void bind(qv::Binder<Coin>& b);
};

}  // namespace qv::game
