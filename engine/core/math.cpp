#include "engine/core/math.h"

#include <cmath>

namespace qv {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.f;
}

float wrap_degrees(float degrees) {
    float w = std::fmod(degrees, 360.f);
    if (w < 0) w += 360.f;
    if (w >= 360.f) w -= 360.f;
    return w;
}

Quat angle_axis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * kDeg, glm::normalize(axis));
}

Quat quat_from_euler(const Vec3& d) {
    // Rotation = yaw * pitch * roll, so roll is applied first.
    return angle_axis(d.y, kUp) * angle_axis(d.x, kRight) * angle_axis(d.z, kForward);
}

Vec3 euler_from_quat(const Quat& qin) {
    Quat q = glm::normalize(qin);
    // Matrix of q; for R = Ry * Rx * Rz: m[2][1] (row 1, col 2) = -sin(x).
    glm::mat3 m = glm::mat3_cast(q);
    // glm is column-major: m[col][row].
    float sx = -m[2][1];
    sx = std::fmax(-1.f, std::fmin(1.f, sx));
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold roll into yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {wrap_degrees(x / kDeg), wrap_degrees(y / kDeg), wrap_degrees(z / kDeg)};
}

}  // namespace qv
