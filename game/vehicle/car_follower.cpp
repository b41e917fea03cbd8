#include "game/vehicle/car_follower.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/transform.h"

namespace qv::game {

namespace {

constexpr float kPi = 3.14159265358979f;

float wrap_radians(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

float flat_length(const Vec3& v) {
    return std::hypot(v.x, v.z);
}

// The share of the way to close in `dt` when closing at `rate` per second.
float ease(float rate, float dt) {
    return 1.f - std::exp(-rate * dt);
}

// How far ahead the pilot aims: a short look in town traffic, a long one at speed.
float look_ahead(float speed) {
    return std::clamp(4.f + 0.5f * speed, 6.f, 30.f);
}

// The pull a bend is planned at, as a share of the pull the car has shown it holds.
constexpr float kBendMargin = 0.8f;
// The slowing planned for, as a share of the braking the car has shown.
constexpr float kBrakeMargin = 0.8f;
// Steering pressed this far counts as full: the car is asked for all it has.
constexpr float kFullSteer = 0.97f;
// Yaw-rate error to steering, seconds per radian, and the aim's direct share.
constexpr float kYawGain = 1.2f;
constexpr float kAimGain = 0.6f;

}  // namespace

void Pilot::set_path(std::vector<Vec3> points, bool loop) {
    points_ = std::move(points);
    loop_ = loop && points_.size() > 2;
    const std::size_t n = points_.size();
    cumulative_.assign(n, 0.f);
    bend_.assign(n, 0.f);
    for (std::size_t i = 1; i < n; ++i)
        cumulative_[i] = cumulative_[i - 1] + glm::length(points_[i] - points_[i - 1]);
    total_ = n ? cumulative_.back() : 0.f;
    if (loop_) total_ += glm::length(points_.front() - points_.back());
    // The bend at a point: its turn over the stretch around it, never shorter than a car's few
    // lengths, so that a point set close to another does not read as a hairpin.
    for (std::size_t i = 0; i < n; ++i) {
        if (!loop_ && (i == 0 || i + 1 == n)) continue;
        const Vec3& a = points_[(i + n - 1) % n];
        const Vec3& b = points_[i];
        const Vec3& c = points_[(i + 1) % n];
        const Vec3 in = b - a, out = c - b;
        const float li = flat_length(in), lo = flat_length(out);
        if (li < 1e-3f || lo < 1e-3f) continue;
        const float turn =
            std::fabs(wrap_radians(std::atan2(out.x, out.z) - std::atan2(in.x, in.z)));
        bend_[i] = turn / std::max(8.f, 0.5f * (li + lo));
    }
    segment_ = 0;
    located_ = false;
    progress_ = 0;
    off_line_ = 0;
}

Vec3 Pilot::at(float s) const {
    const std::size_t n = points_.size();
    if (n == 0) return {0, 0, 0};
    if (n == 1) return points_[0];
    if (loop_) {
        s = std::fmod(s, total_);
        if (s < 0) s += total_;
    } else if (s <= 0) {
        return points_[0];
    } else if (s >= cumulative_.back()) {
        // Past the end the line goes on the way its last stretch points, so a car drives
        // through its goal rather than circling the last point.
        const Vec3 dir = points_[n - 1] - points_[n - 2];
        const float l = glm::length(dir);
        return l > 1e-4f ? points_[n - 1] + dir / l * (s - cumulative_.back()) : points_[n - 1];
    }
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), s);
    const std::size_t i = static_cast<std::size_t>(it - cumulative_.begin()) - 1;
    const Vec3& a = points_[i];
    const Vec3& b = points_[(i + 1) % n];
    const float seg = (i + 1 < n ? cumulative_[i + 1] : total_) - cumulative_[i];
    return seg > 1e-4f ? a + (b - a) * ((s - cumulative_[i]) / seg) : a;
}

Vec3 Pilot::point_ahead(float ahead) const {
    return at(progress_ + ahead);
}

Vec3 Pilot::direction_at(float s) const {
    Vec3 d = at(s + 2) - at(s - 2);
    d.y = 0;
    const float l = glm::length(d);
    return l > 1e-4f ? d / l : Vec3{0, 0, 1};
}

float Pilot::remaining() const {
    if (loop_) return total_;
    return std::max(0.f, total_ - progress_);
}

void Pilot::locate(const Vec3& p) {
    const std::size_t n = points_.size();
    if (n < 2) return;
    const std::size_t segments = loop_ ? n : n - 1;
    // Once placed, the car is looked for on the stretch it was on, one back and a few ahead: a
    // road that passes near itself does not make it jump.
    std::size_t first = 0, count = segments;
    if (located_) {
        first = (segment_ + segments - 1) % segments;
        count = std::min<std::size_t>(segments, 6);
        if (!loop_) {
            first = segment_ > 0 ? segment_ - 1 : 0;
            count = std::min(segments - first, std::size_t{6});
        }
    }
    float best = 1e30f;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = (first + k) % segments;
        const Vec3 a = points_[i], b = points_[(i + 1) % n];
        const Vec3 ab{b.x - a.x, 0, b.z - a.z};
        const Vec3 ap{p.x - a.x, 0, p.z - a.z};
        const float len2 = glm::dot(ab, ab);
        float t = len2 > 1e-6f ? glm::dot(ap, ab) / len2 : 0.f;
        // The car may be before the first point or past the last; elsewhere it is on a stretch.
        const bool open_start = !loop_ && i == 0, open_end = !loop_ && i + 1 == segments;
        t = std::clamp(t, open_start ? -1e3f : 0.f, open_end ? 1e3f : 1.f);
        const Vec3 q = ap - ab * t;
        const float d = glm::dot(q, q);
        if (d < best) {
            best = d;
            segment_ = i;
            const float len = std::sqrt(len2);
            progress_ = cumulative_[i] + t * len;
            // Which side: positive when the car is right of the line (x is right of +z).
            off_line_ = len > 1e-4f ? (ab.z * ap.x - ab.x * ap.z) / len : 0.f;
        }
    }
    located_ = true;
}

float Pilot::speed_allowed(float from, float horizon) const {
    const std::size_t n = points_.size();
    float allowed = 1e9f;
    if (n < 3) return allowed;
    // Every point from the start of the car's stretch on, as far as the car needs to slow.
    const std::size_t count = loop_ ? n : n - segment_;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = (segment_ + k) % n;
        if (bend_[i] < 1e-5f) continue;
        float at_point = cumulative_[i];
        if (loop_ && at_point < cumulative_[segment_]) at_point += total_;
        // The bend begins about half a stretch before its point.
        const std::size_t prev = (i + n - 1) % n;
        const float half = 0.5f * glm::length(points_[i] - points_[prev]);
        const float d = std::max(0.f, at_point - half - from);
        if (d > horizon) break;
        const float v_bend = std::sqrt(grip_ * kBendMargin / bend_[i]);
        allowed = std::min(allowed, std::sqrt(v_bend * v_bend + 2 * braking_ * kBrakeMargin * d));
    }
    return allowed;
}

CarInputs Pilot::drive(const CarController& car, float dt, float cap_ms) {
    if (dt <= 0 || points_.empty()) return last_;
    const Transform& t = car.object().transform();
    const Vec3 p = t.position();
    const Vec3 fwd = t.forward();
    const Vec3 right = t.right();
    const float heading = std::atan2(fwd.x, fwd.z);
    const float v = car.speed_kmh() / 3.6f;
    bool grounded = car.wheels().empty();
    for (const WheelState& w : car.wheels()) grounded |= w.grounded;

    if (!seen_) {
        last_heading_ = heading;
        last_speed_ = v;
        seen_ = true;
    }
    const float yaw = wrap_radians(heading - last_heading_) / dt;
    const float accel = (v - last_speed_) / dt;
    last_heading_ = heading;
    last_speed_ = v;

    // What the last inputs did: the turn the wheel gave at this speed, the slowing the brake gave.
    const std::size_t band = std::min<std::size_t>(steer_gain_.size() - 1,
                                                   static_cast<std::size_t>(std::fabs(v) / 4));
    if (grounded && reversing_for_ <= 0 && v > 2 && std::fabs(last_.steer) > 0.08f) {
        const float seen = yaw / last_.steer;
        if (seen > 0) steer_gain_[band] += (seen - steer_gain_[band]) * ease(2.5f, dt);
    }
    // The slowing full brake gives, from the share of it pressed (the drag the car has besides
    // is a small part of it at the speeds a bend is braked for).
    if (grounded && last_.brake >= 0.1f && v > 3 && accel < 0)
        braking_ = std::clamp(braking_ + (-accel / last_.brake - braking_) * ease(3.f, dt), 1.f,
                              30.f);

    locate(p);
    const float ahead = look_ahead(std::fabs(v));
    Vec3 aim = at(progress_ + ahead) - p;
    if (offset_ != 0) {
        const Vec3 d = direction_at(progress_ + ahead);
        aim += Vec3{d.z, 0, -d.x} * offset_;  // the line's right, x being right of +z
    }
    const float alpha = std::atan2(glm::dot(aim, right), glm::dot(aim, fwd));
    const float wanted_yaw = std::max(v, 1.5f) * 2 * std::sin(alpha) / ahead;

    CarInputs out;
    const float gain = steer_gain_[band];
    float steer = (gain > 0.05f ? wanted_yaw / gain : 0.f) + kYawGain * (wanted_yaw - yaw) +
                  kAimGain * alpha;
    out.steer = std::clamp(steer, -1.f, 1.f);

    // The pull the car holds, judged by how it keeps to the line in bends: full steering or a
    // wide line says it was asked too much; a bend held close says it has more to give.
    const bool bending = speed_allowed(progress_, ahead) < 1e8f;
    saturated_for_ = std::fabs(steer) >= kFullSteer && v > 4 ? saturated_for_ + dt : 0.f;
    const float wide = std::fabs(off_line_ - offset_);
    if (grounded && v > 5) {
        if (saturated_for_ > 0.25f || wide > 2.5f)
            grip_ = std::max(2.f, grip_ - grip_ * 0.8f * dt);
        else if (bending && wide < 1.f)
            grip_ = std::min(14.f, grip_ + 0.6f * dt);
    }

    const float horizon = v * v / (2 * braking_ * kBrakeMargin) + ahead + 30;
    const float target = std::min(cap_ms, speed_allowed(progress_, horizon));
    const float gap = target - v;
    if (target <= 0.01f) {
        out.brake = v > 0.3f ? 1.f : 0.5f;
    } else if (gap > 2) {
        out.throttle = 1;
    } else if (gap > 0) {
        out.throttle = 0.3f + 0.35f * gap;
    } else if (gap < -1.5f) {
        out.brake = std::clamp((-gap - 1) / 4, 0.15f, 1.f);
    }

    // In the air the wheel does nothing but spoil the landing.
    if (!grounded) out.steer = 0;

    // Pushed against something and going nowhere: back off, turning the nose toward the line.
    if (reversing_for_ > 0) {
        reversing_for_ -= dt;
        out = {};
        out.throttle = -1;
        out.steer = alpha > 0 ? -1.f : 1.f;
    } else if (grounded && out.throttle > 0.5f && std::fabs(v) < 1.5f) {
        stuck_for_ += dt;
        if (stuck_for_ > 1.5f) {
            stuck_for_ = 0;
            reversing_for_ = 1.3f;
        }
    } else {
        stuck_for_ = 0;
    }
    last_ = out;
    return out;
}

// ------------------------------------------------------------------------------- CarFollower

std::vector<Vec3> level_route(const Object& car) {
    std::vector<Vec3> out;
    for (const Object* level = car.parent(); level; level = level->parent())
        if (const Object* route = level->child("Route")) {
            for (const auto& wp : route->children()) out.push_back(wp->transform().position());
            break;
        }
    return out;
}

void CarFollower::set_line(std::vector<Vec3> line, bool looped) {
    given_line_ = true;
    pilot_.set_path(std::move(line), looped);
}

void CarFollower::start() {
    if (given_line_) return;
    std::vector<Vec3> at;
    at.reserve(points.size());
    for (const auto& r : points)
        if (const Object* o = r.get()) at.push_back(o->transform().position());
    if (points.empty()) at = level_route(object());
    pilot_.set_path(std::move(at), loop);
}

void CarFollower::update() {
    auto* car = object().get_component<CarController>();
    if (!car || !car->running()) return;
    float cap = speedKmh / 3.6f;
    if (limit_ >= 0) cap = std::min(cap, limit_);
    car->set_inputs(pilot_.drive(*car, runtime().clock().delta_time(), cap));
}

void CarFollower::bind(Binder<CarFollower>& b) {
    b.field("points", &CarFollower::points)
        .field("loop", &CarFollower::loop)
        .field("speedKmh", &CarFollower::speedKmh);
}
QV_COMPONENT(CarFollower);

}  // namespace qv::game
