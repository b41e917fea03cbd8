#pragma once

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace qv {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
};

// Euler angles in degrees, applied in the order z, then x, then y (roll, pitch, yaw), the usual
// convention of game engines with y up. Angles read back lie in [0, 360).
Quat quat_from_euler(const Vec3& degrees);
Vec3 euler_from_quat(const Quat& q);
Quat angle_axis(float degrees, const Vec3& axis);

// Wraps an angle in degrees into [0, 360).
float wrap_degrees(float degrees);

inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kUp{0, 1, 0};
inline const Vec3 kRight{1, 0, 0};

}  // namespace qv
