#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace qv {
class Object;
class Runtime;
}  // namespace qv

namespace qv::window {

// The move from where an object stands to where it is drawn: none for everything but the
// bodies the physics moves, which are drawn between their poses before and after the last
// fixed step (PhysicsSystem::drawn_pose), so that they move on every displayed frame whatever
// the display's rate. The renderer applies it to the body and everything under it, the camera
// rig to a camera that follows the body, so the two stay together.
std::optional<glm::mat4> drawn_shift(const Runtime& rt, const Object& o);

// The shifts of every body drawn away from its transform this frame, found by object.
class DrawnShifts {
public:
    void gather(const Runtime& rt);
    const glm::mat4* find(const Object& o) const;

private:
    std::vector<std::pair<const Object*, glm::mat4>> shifts_;  // by object
    std::vector<const Object*> objects_;
};

}  // namespace qv::window
