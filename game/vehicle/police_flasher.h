#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/render/render.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Cycles the sprite renderer on its own object through three light pictures, each shown for
// `flashSpeed` seconds of scaled time, from scene start until the object is hidden. Pictures
// beyond the third are never shown; content with fewer than three, or without a sprite
// renderer on the same object, is refused when the scene loads.
class PoliceFlasher : public qv::Component {
public:
    static constexpr int kPictures = 3;

    std::vector<qv::SpriteRef> lightSprites;
    float flashSpeed = 0.5f;
    qv::Ref<qv::SpriteRenderer> spriteRenderer;  // found when the scene starts

    void start() override;

    static void bind(qv::Binder<PoliceFlasher>& b);

private:
    qv::Routine Flash();
};

}  // namespace qv::game
