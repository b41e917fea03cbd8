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
// touch screen the hint goes with the first finger and stays gone for the run. It stands where
// the car's tail is, so once the player drives, or `showSeconds` after it came up, it fades out
// over `fadeSeconds` and stays gone for the level.
class KeyboardHint : public qv::Component {
public:
    qv::Ref<qv::Text> hintText;
    float showSeconds = 6;
    float fadeSeconds = 0.5f;

    void on_enable() override;
    void update() override;

    static void bind(qv::Binder<KeyboardHint>& b);

private:
    // Decided as the hint comes up, so that a phone never sees it for a frame.
    void Refresh();

    float shown_ = 0;   // scaled seconds it has been up
    float fading_ = -1; // seconds into the fade, from the first drive or the end of showSeconds
    float alpha_ = -1;  // the text's authored alpha, taken when it first shows
};

}  // namespace qv::game
