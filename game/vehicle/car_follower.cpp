#include "game/vehicle/car_follower.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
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
constexpr float kGravity = 9.81f;
// Steering pressed this far counts as full: the car is asked for all it has.
constexpr float kFullSteer = 0.97f;
// Yaw-rate error to steering, seconds per radian, and the aim's direct share.
constexpr float kYawGain = 1.2f;
constexpr float kAimGain = 0.6f;

// In traffic: the room kept beside a car passed and from the road's edge, metres; how far
// along the line the pilot looks for cars; how soon a car must be reached to be in the way,
// and the shortest and longest the road beside must stay clear for a pass, seconds.
constexpr float kPassRoom = 0.6f;
constexpr float kEdgeRoom = 0.4f;
constexpr float kSightAlong = 150;
constexpr float kInTheWay = 4;
constexpr float kClearMin = 3, kClearMax = 8;
// A car passed is let go of once it is this far behind, metres; one reached sooner than this,
// seconds, is beside the car and in the way of a move across the road.
constexpr float kPassedBy = 3;
constexpr float kBeside = 1.2f;
constexpr float kAcrossStep = 0.25f;  // metres between the places across the road weighed
// Seconds ahead that two cars going on as they go are checked for touching, and the room under
// which they count as touching, metres.
constexpr float kTouchLook = 2;
constexpr float kTouchRoom = 0.3f;
constexpr float kCreep = 2;          // m/s: the pace a standing car looks ahead at
constexpr float kBlockedFor = 1;     // seconds held standing before backing off
constexpr float kBackedOffFor = 8;   // seconds after backing off in which a hold means a push
constexpr float kNudgeFor = 4;       // seconds a push past a car lasts
constexpr float kNever = 1e9f;

Vec3 flat_unit(const Vec3& v) {
    const float l = flat_length(v);
    return l > 1e-4f ? Vec3{v.x / l, 0, v.z / l} : Vec3{0, 0, 1};
}

}  // namespace

RoadUser road_user(const Object& car) {
    RoadUser u;
    u.position = car.transform().position();
    u.forward = flat_unit(car.transform().forward());
    if (const auto* body = car.get_component<RigidBody>()) u.velocity = body->velocity();
    if (const auto* box = car.get_component<BoxCollider>()) u.half = {box->size.x / 2, box->size.z / 2};
    return u;
}

float gap_between(const RoadUser& a, const RoadUser& b) {
    // The widest gap along any of the four sides' ways: where the boxes are apart, some side's
    // way shows it.
    const Vec3 d{b.position.x - a.position.x, 0, b.position.z - a.position.z};
    const Vec3 fa = flat_unit(a.forward), fb = flat_unit(b.forward);
    const Vec3 axes[4] = {fa, {fa.z, 0, -fa.x}, fb, {fb.z, 0, -fb.x}};
    auto reach = [](const RoadUser& u, const Vec3& f, const Vec3& axis) {
        const Vec3 r{f.z, 0, -f.x};
        return u.half.y * std::fabs(glm::dot(f, axis)) + u.half.x * std::fabs(glm::dot(r, axis));
    };
    float gap = -1e30f;
    for (const Vec3& axis : axes)
        gap = std::max(gap, std::fabs(glm::dot(d, axis)) - reach(a, fa, axis) - reach(b, fb, axis));
    return gap;
}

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

bool Pilot::place_on_line(const Vec3& p, float from, float to, float& s, float& side) const {
    const std::size_t n = points_.size();
    if (n < 2) return false;
    const std::size_t segments = loop_ ? n : n - 1;
    float best = 1e30f;
    // An open line is looked at from the stretch `from` lies on to the one `to` lies on.
    std::size_t first = 0;
    if (!loop_)
        first = static_cast<std::size_t>(std::max<std::ptrdiff_t>(
            0, std::upper_bound(cumulative_.begin(), cumulative_.end(), from) -
                   cumulative_.begin() - 1));
    for (std::size_t i = std::min(first, segments - 1); i < segments; ++i) {
        const bool open_start = !loop_ && i == 0, open_end = !loop_ && i + 1 == segments;
        const float starts = cumulative_[i];
        if (!loop_ && starts > to && !open_start) break;
        const Vec3 a = points_[i], b = points_[(i + 1) % n];
        const Vec3 ab{b.x - a.x, 0, b.z - a.z};
        const Vec3 ap{p.x - a.x, 0, p.z - a.z};
        const float len2 = glm::dot(ab, ab);
        float t = len2 > 1e-6f ? glm::dot(ap, ab) / len2 : 0.f;
        t = std::clamp(t, open_start ? -1e3f : 0.f, open_end ? 1e3f : 1.f);
        const Vec3 q = ap - ab * t;
        const float d = glm::dot(q, q);
        if (d < best) {
            best = d;
            const float len = std::sqrt(len2);
            s = starts + t * len;
            side = len > 1e-4f ? (ab.z * ap.x - ab.x * ap.z) / len : 0.f;
        }
    }
    return best < 1e29f;
}

// Where across the road to drive and how fast, for the cars about. Each car in sight is put on
// the line: how far along, how much of the road's width it takes up while the car is beside it
// (a car crossing the road takes up what it crosses), and when the car reaches it and is past
// it at the speeds both go. The pilot keeps to the line while nothing is in the way; a car in
// the way is passed on whichever side is nearer (the left when both are) where that side stays
// clear until everything in the way is passed; with no such side it holds back behind the car
// where the road is clear longest. Whatever it plans, it never comes nearer a car in front than
// it can stop in.
float Pilot::make_way(std::span<const RoadUser> others, float room, Vec2 me, const Vec3& me_at,
                      const Vec3& me_fwd, float v, float dt) {
    std::vector<InTheWay>& seen = in_the_way_;
    seen.clear();
    const float front = progress_ + me.y, back = progress_ - me.y;
    float clear_for = kClearMin;
    for (const RoadUser& o : others) {
        float s = 0, side = 0;
        if (!place_on_line(o.position, back - 10, front + kSightAlong, s, side)) continue;
        if (std::fabs(side) > room + 10) continue;
        // The line's way there; at a corner, the way of the stretch the car lines up with.
        const Vec3 f = flat_unit(o.forward);
        Vec3 dir = direction_at(s);
        for (float d : {-5.f, 5.f})
            if (const Vec3 w = direction_at(s + d);
                std::fabs(glm::dot(f, w)) > std::fabs(glm::dot(f, dir)))
                dir = w;
        const Vec3 across{dir.z, 0, -dir.x};
        const float c = std::fabs(glm::dot(f, dir)), sn = std::fabs(glm::dot(f, across));
        const float half_along = o.half.y * c + o.half.x * sn;
        const float half_across = o.half.y * sn + o.half.x * c;
        if (s + half_along < back - kPassedBy) continue;
        const float gap = s - half_along - front;
        if (gap > kSightAlong) continue;
        const float along = glm::dot(o.velocity, dir);
        // A car that keeps to the road keeps its place across it; one across the road's way
        // (at a crossing) takes up the width it crosses while the car comes by.
        const float sideways = c > 0.9f ? 0.f : glm::dot(o.velocity, across);
        const float closing = v - along;
        const float enter = gap <= 0 ? 0.f : closing > 0.3f ? gap / closing : kNever;
        const float exit = closing > 0.3f ? (s + half_along - back + kPassedBy) / closing : kNever;
        if (enter > kClearMax) continue;
        const float l0 = side + sideways * std::min(enter, 3.f);
        const float l1 = side + sideways * std::min(exit, 3.f);
        const InTheWay w{enter, exit, std::min(l0, l1) - half_across,
                         std::max(l0, l1) + half_across, gap, along};
        if (w.hi < -room - 0.5f || w.lo > room + 0.5f) continue;  // off the road
        seen.push_back(w);
        if (enter < kInTheWay && exit < kNever) clear_for = std::max(clear_for, exit + 1);
    }
    clear_for = std::min(clear_for, kClearMax);

    auto takes_up = [](const InTheWay& w, float lo, float hi) { return w.lo < hi && w.hi > lo; };
    const float clear = me.x + kPassRoom;
    // How long a place across the road stays clear: until a car takes it up, or at once where
    // a car beside the car now stands between it and there.
    auto clear_until = [&](float c) {
        const float from = std::min(off_line_, c) - me.x - 0.2f;
        const float to = std::max(off_line_, c) + me.x + 0.2f;
        float until = kNever;
        for (const InTheWay& w : seen) {
            if (takes_up(w, c - clear, c + clear)) until = std::min(until, w.enter);
            if (w.enter < kBeside && takes_up(w, from, to)) until = std::min(until, w.enter);
        }
        return until;
    };
    // However the line lies (a corner, a car run wide), how soon the car would touch a car near
    // it, driving on from where it is now over to a place across the road while the other goes
    // on as it goes. Standing, it looks where a walking pace would take it, so that it may creep
    // on past.
    const float pace = std::max(std::fabs(v), kCreep);
    near_.clear();
    for (const RoadUser& o : others)
        if (flat_length(o.position - me_at) < 12 + kTouchLook * (pace + flat_length(o.velocity)))
            near_.push_back(o);
    auto touch_after = [&](float c) {
        for (float t = 0; t <= kTouchLook; t += 0.1f) {
            RoadUser a{me_at, flat_unit(me_fwd), {}, me};
            if (t > 0) {
                const float s = progress_ + pace * t;
                const Vec3 way = direction_at(s);
                const float side = off_line_ + (c - off_line_) * std::min(1.f, t);
                a = {at(s) + Vec3{way.z, 0, -way.x} * side, way, {}, me};
            }
            for (const RoadUser& o : near_) {
                RoadUser b = o;
                b.position += Vec3{o.velocity.x, 0, o.velocity.z} * t;
                if (gap_between(a, b) < kTouchRoom) return t;
            }
        }
        return kNever;
    };
    // The road narrows to the line toward the line's end, which the goal sits across.
    const float to_end = loop_ ? room : std::max(0.f, (remaining() - 8) * 0.3f);
    const float reach = std::min(std::max(0.f, room - me.x - kEdgeRoom), to_end);
    bool free = false;
    float best = 0, best_cost = kNever, best_until = -1;
    const int steps = static_cast<int>(reach / kAcrossStep);
    for (int k = -steps; k <= steps; ++k) {
        const float c = static_cast<float>(k) * kAcrossStep;
        const float until = std::min(clear_until(c), nudging_for_ > 0 ? kNever : touch_after(c));
        const float cost = std::fabs(c) + 0.5f * std::fabs(c - plan_) + (c > 0 ? 0.15f : 0.f);
        const bool is_free = until >= clear_for;
        const bool better = is_free ? !free || cost < best_cost
                                    : !free && (until > best_until + 0.05f ||
                                                (until > best_until - 0.05f && cost < best_cost));
        if (!better) continue;
        free = is_free;
        best = c;
        best_cost = cost;
        best_until = until;
    }
    plan_ = best;
    const float rate = std::clamp(0.3f * v, 1.f, 3.5f) * dt;
    offset_ += std::clamp(plan_ - offset_, -rate, rate);

    float cap = kNever;
    for (const InTheWay& w : seen) {
        if (w.gap < -0.5f) continue;  // beside the car already: braking helps nothing
        const bool ahead_now = takes_up(w, off_line_ - me.x - 0.3f, off_line_ + me.x + 0.3f);
        const bool ahead_there = takes_up(w, plan_ - clear, plan_ + clear);
        if (!ahead_now && !ahead_there) continue;
        const float theirs = std::max(0.f, w.speed);
        float limit = std::sqrt(theirs * theirs +
                                2 * braking_ * kBrakeMargin * std::max(0.f, w.gap - 2));
        if (ahead_there && !free)
            limit = std::min(limit, std::max(0.f, theirs + 0.5f * (w.gap - (3 + 0.6f * v))));
        cap = std::min(cap, limit);
    }
    const float touch = nudging_for_ > 0 ? kNever : touch_after(plan_);
    cap = std::min(cap, std::sqrt(2 * braking_ * kBrakeMargin * std::max(0.f, pace * touch - 1.5f)));

    // Held standing by a car that stays put (one waiting for this car to go by): back off a
    // little, as a player would, and try again round it; held again soon after, push on past it
    // for a few seconds, as a player would too.
    backed_off_ = std::max(0.f, backed_off_ - dt);
    nudging_for_ = std::max(0.f, nudging_for_ - dt);
    const bool standing = std::fabs(v) < 1 && reversing_for_ <= 0 && !near_.empty();
    blocked_for_ = standing ? blocked_for_ + dt : 0.f;
    if (blocked_for_ > kBlockedFor) {
        blocked_for_ = 0;
        if (backed_off_ > 0) {
            nudging_for_ = kNudgeFor;
        } else {
            reversing_for_ = 1.3f;
            backed_off_ = kBackedOffFor;
        }
    }
    return nudging_for_ > 0 ? kNever : cap;
}

float Pilot::speed_allowed(float from, float horizon) const {
    const std::size_t n = points_.size();
    float allowed = 1e9f;
    if (n < 3) return allowed;
    const Vec3 here = at(from);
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
        // Down a hill to the bend the brakes must also take off the speed the drop adds.
        const float drop = std::max(0.f, here.y - points_[i].y);
        allowed = std::min(allowed, std::sqrt(std::max(0.f, v_bend * v_bend +
                                                              2 * braking_ * kBrakeMargin * d -
                                                              2 * kGravity * drop)));
    }
    return allowed;
}

CarInputs Pilot::drive(const CarController& car, float dt, float cap_ms) {
    return drive(car, dt, cap_ms, {}, 0);
}

CarInputs Pilot::drive(const CarController& car, float dt, float cap_ms,
                       std::span<const RoadUser> others, float room) {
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
    if (room > 0)
        cap_ms = std::min(cap_ms, make_way(others, room, road_user(car.object()).half, p, fwd, v, dt));
    const float ahead = look_ahead(std::fabs(v));
    Vec3 aim = at(progress_ + ahead) - p;
    float side = offset_;
    if (room > 0) {
        // Aiming ahead cuts a corner; into a left turn that is across the oncoming lane, where
        // a car coming round it meets the bonnet. Among cars the pilot keeps out of it.
        const Vec3 from = direction_at(progress_), to = direction_at(progress_ + ahead);
        const float turn = std::atan2(from.z * to.x - from.x * to.z, glm::dot(from, to));
        if (turn < 0) side += std::min(2.5f, ahead * (1 - std::cos(turn / 2)));
    }
    if (side != 0) {
        const Vec3 d = direction_at(progress_ + ahead);
        aim += Vec3{d.z, 0, -d.x} * side;  // the line's right, x being right of +z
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

float level_road_width(const Object& car) {
    for (const Object* level = car.parent(); level; level = level->parent()) {
        if (!level->child("Route")) continue;
        if (const Object* road = level->child("Road"))
            for (const auto& piece : road->children())
                if (piece->name.starts_with("Road")) return piece->transform().local_scale().x;
        break;
    }
    return 12;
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
    if (!car_) car_ = object().get_component<CarController>();
    CarController* car = car_;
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
