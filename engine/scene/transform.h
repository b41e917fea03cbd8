#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace qv {

class Object;

enum class Space { Self, World };

// Position, rotation and scale of an object relative to its parent. The world matrix, its
// inverse and the world rotation are worked out when first asked after the object or a parent
// moved, and kept until the next move: most objects never move, and the drawing, the wheels,
// the trail and the physics ask each of them every frame.
class Transform {
public:
    explicit Transform(Object& owner) : owner_(owner) {}

    Vec3 local_position() const { return local_position_; }
    Quat local_rotation() const { return local_rotation_; }
    Vec3 local_scale() const { return local_scale_; }
    Vec3 local_euler_angles() const { return euler_from_quat(local_rotation_); }

    void set_local_position(const Vec3& p) {
        local_position_ = p;
        moved();
    }
    void set_local_rotation(const Quat& q) {
        local_rotation_ = glm::normalize(q);
        moved();
    }
    void set_local_scale(const Vec3& s) {
        local_scale_ = s;
        moved();
    }
    void set_local_euler_angles(const Vec3& degrees) {
        local_rotation_ = quat_from_euler(degrees);
        moved();
    }
    // Counts the writes to the local pose and scale, so that a system holding a world pose can
    // tell cheaply whether this object has moved since it looked (compare, through the parents).
    std::uint32_t changes() const { return changes_; }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 euler_angles() const { return euler_from_quat(rotation()); }
    Vec3 lossy_scale() const;
    void set_position(const Vec3& world);
    void set_rotation(const Quat& world);
    void set_euler_angles(const Vec3& degrees) { set_rotation(quat_from_euler(degrees)); }

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    void translate(const Vec3& delta, Space space = Space::Self);
    // Turns by `degrees` about `axis`, given in the object's own frame or in world space.
    void rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    // Turns by Euler angles (degrees), like a rotate about z, x and y in turn.
    void rotate_euler(const Vec3& degrees, Space space = Space::Self);
    void look_at(const Vec3& world_target, const Vec3& up = kUp);

    Vec3 transform_point(const Vec3& local) const;
    Vec3 inverse_transform_point(const Vec3& world) const;
    glm::mat4 world_matrix() const;

    Object& object() const { return owner_; }

    // The world values of this object and everything under it are to be worked out again (it
    // was moved under another parent, or its parent went).
    void parent_changed() { invalidate(); }

private:
    const Transform* parent() const;
    void moved() {
        ++changes_;
        invalidate();
    }
    // Marks this transform and its subtree stale. A stale transform's subtree is all stale
    // (a child is only worked out after its parent), so the marking stops at the first one.
    void invalidate() {
        if (stale_) return;
        stale_ = true;
        invalidate_children();
    }
    void invalidate_children();
    void refresh() const;

    Object& owner_;
    Vec3 local_position_{0, 0, 0};
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1, 1, 1};
    std::uint32_t changes_ = 0;
    mutable bool stale_ = true;
    mutable bool inverse_stale_ = true;
    mutable Quat world_rotation_{1, 0, 0, 0};
    mutable glm::mat4 world_{1.f};
    mutable glm::mat4 inverse_{1.f};
};

}  // namespace qv
