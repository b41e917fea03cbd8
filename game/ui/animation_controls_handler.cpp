/*
 * Called by animation events to switch sounds and the control panel around a scripted scene. The
 * start and end methods work as pairs, and no state is kept between them, so a start without its
 * end leaves the sound muted and the panel hidden.
 */
#include "game/ui/animation_controls_handler.h"

namespace qv::game {

namespace {
// A source that is not set is skipped.
void volume(const Ref<AudioSource>& s, float v) {
    if (AudioSource* src = s.get()) src->set_volume(v);
}
}  // namespace

void AnimationControlsHandler::GamePlay_Sound_Start() {
    volume(gameplay_sound, 0);
    show(control_panel, false);
}

void AnimationControlsHandler::GamePlay_Sound_End() {
    volume(gameplay_sound, 1);
    show(control_panel, true);
}

void AnimationControlsHandler::Spray_Sound_Start() {
    // Changes the volume only; the source must already be playing to be heard.
    volume(spray_sound, 1);
}
void AnimationControlsHandler::Spray_Sound_End() {
    volume(spray_sound, 0);
}

void AnimationControlsHandler::bind(Binder<AnimationControlsHandler>& b) {
    b.field("gameplay_sound", &AnimationControlsHandler::gameplay_sound)
        .field("spray_sound", &AnimationControlsHandler::spray_sound)
        .field("control_panel", &AnimationControlsHandler::control_panel)
        .op("GamePlay_Sound_Start", &AnimationControlsHandler::GamePlay_Sound_Start)
        .op("GamePlay_Sound_End", &AnimationControlsHandler::GamePlay_Sound_End)
        .op("Spray_Sound_Start", &AnimationControlsHandler::Spray_Sound_Start)
        .op("Spray_Sound_End", &AnimationControlsHandler::Spray_Sound_End);
}
QV_COMPONENT(AnimationControlsHandler);

}  // namespace qv::game
