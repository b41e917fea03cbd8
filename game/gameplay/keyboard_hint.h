#pragma once

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {
class Text;
}

namespace qv::game {

// A hint that names keys ("Arrows / WASD drive"): shown only to a player with a keyboard who has
// not touched the screen. A phone's browser has no keyboard from the start; on a desktop with a
// touch screen the hint goes with the first finger and stays gone for the run.
class KeyboardHint : public qv::Component {
public:
    qv::Ref<qv::Text> hintText;

    void on_enable() override;
    void update() override;

    static void bind(qv::Binder<KeyboardHint>& b);

private:
    // Decided as the hint comes up, so that a phone never sees it for a frame.
    void Refresh();
};

}  // namespace qv::game
