/*
 * Swaps two effect objects when a collider tagged as the player enters; later entries just set the
 * same states again.
 */
#include "game/vehicle/particle_controller.h"

#include "engine/physics/collider.h"
#include "engine/scene/object.h"

namespace qv::game {

void ParticleController::on_trigger_enter(Collider& other) {
    if (other.object().tag != kPlayerTag) return;
    // Each handle is checked separately, so an empty one does not keep the other from switching.
    if (Object* o = SecondParticle.get()) o->set_active(true);
    if (Object* o = FirstParticle.get()) o->set_active(false);
}

void ParticleController::bind(Binder<ParticleController>& b) {
    b.field("FirstParticle", &ParticleController::FirstParticle)
        .field("SecondParticle", &ParticleController::SecondParticle);
}
QV_COMPONENT(ParticleController);

}  // namespace qv::game
