#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Animation events of a scripted scene: mute the driving sound and hide the controls while it
// plays, and switch a spray sound on and off. Volumes are set, never faded.
class AnimationControlsHandler : public qv::Component {
public:
    qv::Ref<qv::AudioSource> gameplay_sound;
    qv::Ref<qv::AudioSource> spray_sound;
    qv::Ref<qv::Object> control_panel;

    void GamePlay_Sound_Start();
    void GamePlay_Sound_End();
    void Spray_Sound_Start();
    void Spray_Sound_End();

    static void bind(qv::Binder<AnimationControlsHandler>& b);
};

}  // namespace qv::game
