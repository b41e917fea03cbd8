/*
 * Turns a pose held relative to the parent into world space and back, working out world values
 * only when asked. World setters convert their argument to local values through the parent, then
 * call moved(), which marks the subtree stale; the next matrix or rotation read runs refresh(),
 * which brings the parents up to date first. Const reads write the cached values, so threads
 * sharing a stale transform need outside locking.
 */
#include "engine/scene/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/object.h"

namespace qv {

const Transform* Transform::parent() const {
    Object* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

void Transform::invalidate_children() {
    // Children only go stale; their changes() stays put, as their local pose was not written.
    for (auto& ch : owner_.children()) ch->transform().invalidate();
}

void Transform::refresh() const {
    glm::mat4 local = glm::translate(glm::mat4(1.f), local_position_) *
                      glm::mat4_cast(local_rotation_) * glm::scale(glm::mat4(1.f), local_scale_);
    if (const Transform* p = parent()) {
        world_ = p->world_matrix() * local;
        world_rotation_ = p->rotation() * local_rotation_;
    } else {
        world_ = local;
        world_rotation_ = local_rotation_;
    }
    stale_ = false;
    // The inverse waits until inverse_transform_point needs it.
    inverse_stale_ = true;
}

Vec3 Transform::position() const {
    if (!parent()) return local_position_;
    return Vec3(world_matrix()[3]);
}

Quat Transform::rotation() const {
    if (stale_) refresh();
    return world_rotation_;
}

Vec3 Transform::lossy_scale() const {
    const Transform* p = parent();
    // Multiplied per axis, ignoring rotation: a scale of 3 under a parent's 2 gives 6.
    return p ? p->lossy_scale() * local_scale_ : local_scale_;
}

void Transform::set_position(const Vec3& world) {
    const Transform* p = parent();
    local_position_ = p ? p->inverse_transform_point(world) : world;
    moved();
}

void Transform::set_rotation(const Quat& world) {
    const Transform* p = parent();
    local_rotation_ = glm::normalize(p ? glm::inverse(p->rotation()) * world : world);
    moved();
}

void Transform::translate(const Vec3& delta, Space space) {
    if (space == Space::Self)
        set_position(position() + rotation() * delta);
    else
        set_position(position() + delta);
}

void Transform::rotate(const Vec3& axis, float degrees, Space space) {
    Quat q = angle_axis(degrees, axis);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes, on the left about the
        // world's.
        local_rotation_ = glm::normalize(local_rotation_ * q);
        moved();
    } else
        set_rotation(q * rotation());
}

void Transform::rotate_euler(const Vec3& degrees, Space space) {
    Quat q = quat_from_euler(degrees);
    if (space == Space::Self) {
        local_rotation_ = glm::normalize(local_rotation_ * q);
        moved();
    } else
        set_rotation(q * rotation());
}

void Transform::look_at(const Vec3& target, const Vec3& up) {
    Vec3 dir = target - position();
    // A target at the object's own position gives no direction to normalize, so the rotation
    // stays.
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    // quatLookAt looks down -z; our forward is +z.
    set_rotation(glm::quatLookAtLH(dir, up));
}

Vec3 Transform::transform_point(const Vec3& local) const {
    return Vec3(world_matrix() * Vec4(local, 1.f));
}

Vec3 Transform::inverse_transform_point(const Vec3& world) const {
    if (stale_) refresh();
    if (inverse_stale_) {
        inverse_ = glm::inverse(world_);
        inverse_stale_ = false;
    }
    return Vec3(inverse_ * Vec4(world, 1.f));
}

glm::mat4 Transform::world_matrix() const {
    if (stale_) refresh();
    return world_;
}

}  // namespace qv
