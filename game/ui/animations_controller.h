#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/handle.h"
#include "engine/render/animator.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Starts a scripted animation when anything drives into its trigger volume, and carries the
// operations the animation's events call: swapping object sets, muting the driving sound and
// hiding the controls while it plays, the aeroplane sound.
class AnimationsController : public qv::Component {
public:
    qv::Ref<qv::Animator> Anim;
    std::string Parameter;  // the animator's boolean flag that starts the animation
    std::vector<qv::Ref<qv::Object>> ActivateObjects;
    std::vector<qv::Ref<qv::Object>> DeactivateObject;
    qv::Ref<qv::AudioSource> GamePlaySound;
    qv::Ref<qv::AudioSource> AirPlaneSound;
    qv::Ref<qv::Object> Controls;
    qv::Ref<qv::Object> Obj_Button;
    qv::Ref<qv::Object> ObjBtn;  // hidden as soon as the component is created

    void awake() override;
    void on_trigger_enter(qv::Collider& other) override;

    void PlayAnimation();
    void AnimationCompleted();
    void ObJ_Disable();
    void LvL6St();
    void LvL6Et();
    void PlaneSoundS();
    void PlaneSoundE();

    static void bind(qv::Binder<AnimationsController>& b);
};

}  // namespace qv::game
