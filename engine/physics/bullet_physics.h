#pragma once

#include <memory>

#include "engine/physics/physics_system.h"

namespace qv {

class Runtime;

// The engine's physical world, on Bullet. Bodies and colliders already live in the runtime's
// scene join it at once; later ones join as they are shown. Install it with
// `rt.set_physics(make_bullet_physics(rt))`.
std::unique_ptr<PhysicsSystem> make_bullet_physics(Runtime& rt);

}  // namespace qv
