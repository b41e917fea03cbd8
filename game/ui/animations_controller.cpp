/*
 * Plays a scripted animation when something enters the trigger, then swaps scene objects once it
 * is done. PlayAnimation only sets an animator flag; the remaining steps are operations bound by
 * name, through which the scene reports completion, mutes the driving sound or brings in the
 * plane. No method here checks that another ran first.
 */
#include "game/ui/animations_controller.h"

#include "game/ads/remote_config_manager.h"

namespace qv::game {

namespace {
void volume(const Ref<AudioSource>& s, float v) {
    if (AudioSource* src = s.get()) src->set_volume(v);
}
}  // namespace

void AnimationsController::awake() {
    show(ObjBtn, false);
    // Hides the ad rectangle as the scene wakes, going through the shared ads manager.
    RemoteConfigManager::instance(runtime()).with(
        [](RemoteConfigManager& ads) { ads.HideRectangle(); });
}

// Whatever drives in, whatever its tag.
void AnimationsController::on_trigger_enter(Collider&) {
    PlayAnimation();
}

void AnimationsController::PlayAnimation() {
    // Nothing here sets the flag back to false, so entering the trigger again leaves it as it is.
    if (Animator* a = Anim.get()) a->set_bool(Parameter, true);
}

void AnimationsController::AnimationCompleted() {
    // Activation comes first, so an object in both lists ends up hidden.
    for (const auto& o : ActivateObjects) show(o, true);
    for (const auto& o : DeactivateObject) show(o, false);
}

void AnimationsController::ObJ_Disable() {
    show(Obj_Button, false);
}

// The sound keeps playing at volume 0, so it comes back where it would have been.
void AnimationsController::LvL6St() {
    volume(GamePlaySound, 0);
    show(Controls, false);
}

void AnimationsController::LvL6Et() {
    // Goes to full volume, not to whatever level was set before LvL6St.
    volume(GamePlaySound, 1);
    show(Controls, true);
}

void AnimationsController::PlaneSoundS() {
    volume(AirPlaneSound, 1);
}
void AnimationsController::PlaneSoundE() {
    volume(AirPlaneSound, 0);
}

void AnimationsController::bind(Binder<AnimationsController>& b) {
    b.field("Anim", &AnimationsController::Anim)
        .field("Parameter", &AnimationsController::Parameter)
        .field("ActivateObjects", &AnimationsController::ActivateObjects)
        .field("DeactivateObject", &AnimationsController::DeactivateObject)
        .field("GamePlaySound", &AnimationsController::GamePlaySound)
        .field("AirPlaneSound", &AnimationsController::AirPlaneSound)
        .field("Controls", &AnimationsController::Controls)
        .field("Obj_Button", &AnimationsController::Obj_Button)
        .field("ObjBtn", &AnimationsController::ObjBtn)
        .op("PlayAnimation", &AnimationsController::PlayAnimation)
        .op("AnimationCompleted", &AnimationsController::AnimationCompleted)
        .op("ObJ_Disable", &AnimationsController::ObJ_Disable)
        .op("LvL6St", &AnimationsController::LvL6St)
        .op("LvL6Et", &AnimationsController::LvL6Et)
        .op("PlaneSoundS", &AnimationsController::PlaneSoundS)
        .op("PlaneSoundE", &AnimationsController::PlaneSoundE);
}
QV_COMPONENT(AnimationsController);

}  // namespace qv::game
