#pragma once

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {
class Button;
}

namespace qv::game {

// Keeps a panel's button disabled for a moment after the panel comes up, so a tap meant for
// something else cannot hit it. The delay counts in scaled time; a panel that comes up while
// the time scale is 0 (the game-over panel of a time-out, a pause panel) counts it in real
// time instead, since nothing in scaled time would ever enable its button.
class DelayedButton : public qv::Component {
public:
    qv::Ref<qv::Button> button;
    float delay = 3.0f;

    void start() override;

    static void bind(qv::Binder<DelayedButton>& b);

private:
    void EnableButton();
};

}  // namespace qv::game
