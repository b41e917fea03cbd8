/*
 * Works out the world-space move from a body's transform to the pose physics wants drawn. gather
 * rebuilds the list of shifts and sorts it by object address, and find searches it by halving, so
 * find answers for the last gather and its pointers hold only until the next one.
 */
#include "apps/window/drawn_pose.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/physics_system.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv::window {

std::optional<glm::mat4> drawn_shift(const Runtime& rt, const Object& o) {
    const PhysicsSystem* physics = rt.physics();
    Vec3 position;
    Quat rotation;
    if (!physics || !physics->drawn_pose(o, position, rotation)) return std::nullopt;
    const Transform& t = o.transform();
    // Read right to left: bring the body's position to the origin, swap its rotation for the drawn
    // one, move to the drawn position. Unturned, a body at x = 2 drawn at x = 3 gets a shift of
    // +1.
    return glm::translate(glm::mat4(1.f), position) *
           glm::mat4_cast(rotation * glm::inverse(t.rotation())) *
           glm::translate(glm::mat4(1.f), -t.position());
}

void DrawnShifts::gather(const Runtime& rt) {
    shifts_.clear();
    objects_.clear();
    if (const PhysicsSystem* physics = rt.physics()) physics->moving_objects(objects_);
    for (const Object* o : objects_)
        if (auto shift = drawn_shift(rt, *o)) shifts_.emplace_back(o, *shift);
    std::sort(shifts_.begin(), shifts_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

const glm::mat4* DrawnShifts::find(const Object& o) const {
    auto it = std::lower_bound(shifts_.begin(), shifts_.end(), &o,
                               [](const auto& e, const Object* x) { return e.first < x; });
    return it != shifts_.end() && it->first == &o ? &it->second : nullptr;
}

}  // namespace qv::window
