#include "game/gameplay/traffic.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/physics/car_controller.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/transform.h"
#include "game/vehicle/car_follower.h"
#include "game/vehicle/police_siren_sound.h"

namespace qv::game {

namespace {

constexpr float kCarLength = 4.6f;     // nose to tail, with a little to spare
constexpr float kLaneHalfWidth = 2.0f;  // what counts as in a car's lane, either side of it
constexpr float kLookAhead = 45;       // metres a driver watches the road ahead
constexpr float kClearOfPlayer = 30;   // no car is put this near the player's car
constexpr float kSirenReach = 50;      // metres at which a siren makes a car pull over
constexpr float kPullOver = 1.8f;      // metres to the right a car pulls over by
constexpr float kStopDecel = 2.5f;     // m/s^2 a car plans to stop at a line with
// Beyond this a car leaves the world; it comes back nearer than kComeBack (the gap between the
// two keeps it from going and coming at the edge).
constexpr float kGoAway = 160;
constexpr float kComeBack = 140;

Vec3 flat(Vec3 v) {
    v.y = 0;
    const float l = glm::length(v);
    return l > 1e-4f ? v / l : Vec3{0, 0, 1};
}

// The right of a way along the ground, x being right of +z.
Vec3 right_of(const Vec3& way) {
    return {way.z, 0, -way.x};
}

float length_of(const std::vector<Vec3>& line) {
    float l = 0;
    for (std::size_t i = 1; i < line.size(); ++i) l += glm::length(line[i] - line[i - 1]);
    return l;
}

// A line `side` metres to the right of another, along its way.
std::vector<Vec3> beside(const std::vector<Vec3>& line, float side) {
    std::vector<Vec3> out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const Vec3& a = line[i > 0 ? i - 1 : i];
        const Vec3& b = line[i + 1 < line.size() ? i + 1 : i];
        out.push_back(line[i] + right_of(flat(b - a)) * side);
    }
    return out;
}

// Points every `step` metres from a to b, b included.
void walk(std::vector<Vec3>& out, const Vec3& a, const Vec3& b, float step) {
    const float l = glm::length(b - a);
    const int n = std::max(1, static_cast<int>(std::ceil(l / step)));
    for (int i = out.empty() ? 0 : 1; i <= n; ++i)
        out.push_back(a + (b - a) * (static_cast<float>(i) / static_cast<float>(n)));
}

}  // namespace

std::uint32_t Traffic::next_random() {
    // xorshift32: the same cars in the same places on every machine.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
}

float Traffic::random01() {
    return static_cast<float>(next_random() >> 8) / static_cast<float>(1 << 24);
}

void Traffic::lay_lanes() {
    const Object* level = object().parent();
    if (!level) return;
    auto wanted = [&](const char* kind) {
        return std::find(lanes.begin(), lanes.end(), kind) != lanes.end();
    };
    std::vector<Vec3> centre;
    if (const Object* route = level->child("Route"))
        for (const auto& wp : route->children()) centre.push_back(wp->transform().position());
    if (centre.size() >= 2) {
        if (wanted("with")) lanes_.push_back({beside(centre, laneOffset)});
        if (wanted("against")) {
            std::vector<Vec3> back(centre.rbegin(), centre.rend());
            lanes_.push_back({beside(back, laneOffset)});
        }
    }
    const Object* crossings = level->child("Junctions");
    const Object* road = level->child("Road");
    if (wanted("cross") && crossings && road) {
        for (const auto& j : crossings->children()) {
            const Vec3 c = j->transform().position();
            const Vec3 across = j->transform().right();
            // The side streets that meet this crossing, on its right and on its left: each runs
            // from the crossing's edge outwards.
            const Object* arm[2] = {nullptr, nullptr};
            for (const auto& piece : road->children()) {
                if (!piece->name.starts_with("Street")) continue;
                const Transform& t = piece->transform();
                const float len = t.local_scale().z;
                const Vec3 from = t.position() - t.forward() * (len / 2);
                if (std::hypot(from.x - c.x, from.z - c.z) > 12) continue;
                const float way = glm::dot(flat(t.forward()), across);
                if (way > 0.9f) arm[0] = piece.get();
                if (way < -0.9f) arm[1] = piece.get();
            }
            if (!arm[0] || !arm[1]) continue;
            for (int dir = 0; dir < 2; ++dir) {
                // From the far end of one arm, over the crossing, to the far end of the other.
                const Transform& in = arm[1 - dir]->transform();
                const Transform& out = arm[dir]->transform();
                const float in_len = in.local_scale().z, out_len = out.local_scale().z;
                const Vec3 in_far = in.position() + in.forward() * (in_len / 2);
                const Vec3 in_edge = in.position() - in.forward() * (in_len / 2);
                const Vec3 out_edge = out.position() - out.forward() * (out_len / 2);
                const Vec3 out_far = out.position() + out.forward() * (out_len / 2);
                std::vector<Vec3> line;
                walk(line, in_far, in_edge, 10);
                walk(line, in_edge, out_edge, 4);
                walk(line, out_edge, out_far, 10);
                for (Vec3& p : line) p.y = c.y + 0.3f;
                Lane lane{beside(line, laneOffset)};
                lane.cross = true;
                lane.stop_at = std::max(0.f, in_len - 1.5f);
                lane.crossing = c;
                lanes_.push_back(std::move(lane));
            }
        }
    }
    for (Lane& l : lanes_) l.length = length_of(l.line);
}

void Traffic::place(Car& car, float s) {
    Object* o = car.object.get();
    CarFollower* follower = o ? car.follower : nullptr;
    if (!follower) return;
    const Lane& lane = lanes_[car.lane];
    follower->set_line(lane.line, false);
    const Pilot& line = follower->pilot();
    const Vec3 p = line.at(s);
    const Vec3 way = line.direction_at(s);
    o->transform().set_position(p + Vec3{0, 0.2f, 0});
    o->transform().set_euler_angles({0, glm::degrees(std::atan2(way.x, way.z)), 0});
    if (RigidBody* body = car.body) {
        body->set_velocity({0, 0, 0});
        body->set_angular_velocity({0, 0, 0});
    }
    car.offset = 0;
    car.lost_for = 0;
    car.along = s;
}

bool Traffic::respawn(Car& car) {
    // A car comes back at its lane's start only where the player does not see it appear.
    const Lane& lane = lanes_[car.lane];
    for (const Seen& s : seen_)
        if (glm::length(s.position - lane.line.front()) < (s.player ? 60.f : kCarLength * 2))
            return false;
    place(car, 0);
    return true;
}

bool Traffic::main_road_busy(const Vec3& crossing) const {
    for (const Seen& s : seen_) {
        if (!s.main_road) continue;
        const Vec3 d = crossing - s.position;
        const float dist = std::hypot(d.x, d.z);
        if (dist < 9) return true;  // in the crossing or about to be
        const float closing = glm::dot(s.velocity, d) / dist;
        if (closing > 1 && dist / closing < 4) return true;
    }
    return false;
}

void Traffic::move_away_car(Car& car, const Vec3& player, float dt) {
    Object* o = car.object.get();
    CarFollower* follower = car.follower;
    if (!follower) return;
    const Lane& lane = lanes_[car.lane];
    car.along += car.cruise * dt;
    if (car.along > lane.length - 4) car.along = 0;
    const Vec3 at = follower->pilot().at(car.along);
    if (glm::length(at - player) > kComeBack) return;
    // Back where it has got to, unless something stands there now.
    for (const Seen& s : seen_)
        if (glm::length(s.position - at) < kCarLength * 2) return;
    car.away = false;
    o->set_active(true);
    place(car, car.along);
    if (RigidBody* body = car.body) {
        const Vec3 way = follower->pilot().direction_at(car.along);
        body->set_velocity(way * car.cruise);
    }
}

void Traffic::start() {
    rng_ = static_cast<std::uint32_t>(seed) * 2654435761u + 0x9e3779b9u;
    if (rng_ == 0) rng_ = 1;
    lay_lanes();

    Object* level = object().parent();
    Vec3 player{1e9f, 0, 1e9f};
    if (level)
        level->walk([&](Object& o) {
            if (&o == &object()) return;
            if (auto* c = o.get_component<CarController>()) {
                others_.push_back({o.ref(), c, o.get_component<RigidBody>(),
                                   o.get_component<PoliceSirenSound>()});
                if (c->driven()) player = o.transform().position();
            }
        });

    // How many cars each lane gets, and where: spread at random, none on another, none by the
    // player.
    for (std::size_t l = 0; l < lanes_.size(); ++l) {
        const Lane& lane = lanes_[l];
        const float want = density * lane.length / 100;
        int count = static_cast<int>(want) + (random01() < want - std::floor(want) ? 1 : 0);
        std::vector<float> taken;
        for (int k = 0; k < count && static_cast<int>(cars_.size()) < maxCars; ++k) {
            float s = -1;
            for (int tries = 0; tries < 20 && s < 0; ++tries) {
                const float at = random01() * std::max(0.f, lane.length - 10);
                bool free = true;
                for (float t : taken) free &= std::fabs(t - at) > kCarLength * 3;
                if (!free) continue;
                // The line is the lane's: the car's spot is found along it.
                Pilot probe;
                probe.set_path(lane.line);
                if (glm::length(probe.at(at) - player) < kClearOfPlayer) continue;
                s = at;
            }
            if (s < 0) continue;
            Object* o = nullptr;
            try {
                o = &runtime().instantiate("TrafficCar", &object());
            } catch (const std::exception& e) {
                runtime().log().error(std::string("Traffic: ") + e.what());
                return;
            }
            o->name = "TrafficCar" + std::to_string(cars_.size());
            Car car;
            car.object = o->ref();
            car.follower = o->get_component<CarFollower>();
            car.body = o->get_component<RigidBody>();
            car.lane = l;
            car.cruise = (speedKmh.x + (speedKmh.y - speedKmh.x) * random01()) / 3.6f;
            if (!colours.empty())
                if (Object* body = o->child("Body"))
                    if (auto* mesh = body->get_component<MeshRenderer>())
                        mesh->material = colours[next_random() % colours.size()];
            cars_.push_back(car);
            place(cars_.back(), s);
            taken.push_back(s);
        }
    }
}

void Traffic::update() {
    const float dt = runtime().clock().delta_time();
    if (dt <= 0) return;

    // Where everything on the road is this frame: the traffic first, in the order of cars_.
    seen_.clear();
    for (const Car& c : cars_) {
        const Object* o = c.object.get();
        const Transform* t = o ? &o->transform() : nullptr;
        const RigidBody* b = o ? c.body : nullptr;
        if (!t || !o->active_in_hierarchy()) {
            seen_.push_back({{1e9f, 0, 1e9f}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, false, false});
            continue;
        }
        const Vec3 f = flat(t->forward());
        seen_.push_back({t->position(), f, right_of(f), b ? b->velocity() : Vec3{0, 0, 0},
                         !lanes_[c.lane].cross, false});
    }
    const Object* player = nullptr;
    bool siren = false;
    for (const Other& other : others_) {
        const Object* o = other.object.get();
        if (!o || !o->active_in_hierarchy()) continue;
        const bool driven = other.controller && other.controller->driven();
        const RigidBody* b = other.body;
        const Vec3 f = flat(o->transform().forward());
        seen_.push_back({o->transform().position(), f, right_of(f),
                         b ? b->velocity() : Vec3{0, 0, 0}, true, driven});
        if (driven) {
            player = o;
            if (other.siren) siren = other.siren->isSirenOn;
        }
    }

    const Vec3 player_at = player ? player->transform().position() : Vec3{0, 0, 0};
    for (std::size_t i = 0; i < cars_.size(); ++i) {
        Car& car = cars_[i];
        Object* o = car.object.get();
        if (!o) continue;
        if (car.away) {
            move_away_car(car, player_at, dt);
            continue;
        }
        if (!o->active_in_hierarchy()) continue;
        CarFollower* follower = car.follower;
        if (!follower) continue;
        const Seen& me = seen_[i];
        if (player && glm::length(me.position - player_at) > kGoAway) {
            car.away = true;
            if (follower->pilot().located()) car.along = follower->pilot().progress();
            o->set_active(false);
            continue;
        }
        const Lane& lane = lanes_[car.lane];
        const float v = glm::dot(me.velocity, me.forward);
        float cap = car.cruise;

        // Keep the distance to whatever is ahead in the lane, the player's car included: what
        // stands by the lane's own line ahead (round a corner too, where straight ahead of the
        // bonnet is another lane).
        const Pilot& line = follower->pilot();
        for (std::size_t j = 0; j < seen_.size(); ++j) {
            if (j == i) continue;
            const Vec3 d = seen_[j].position - me.position;
            // Only what is near and not behind is looked for along the lane.
            if (glm::dot(d, d) > (kLookAhead + kCarLength) * (kLookAhead + kCarLength) ||
                glm::dot(d, me.forward) < -kCarLength)
                continue;
            float along = 0, side = 0;
            if (!line.place_on_line(seen_[j].position, line.progress(), line.progress() + kLookAhead,
                                    along, side))
                continue;
            const float ahead = along - line.progress();
            if (ahead <= 0 || ahead > kLookAhead) continue;
            if (std::fabs(side - car.offset) > kLaneHalfWidth + ahead * 0.02f) continue;
            const float gap = ahead - kCarLength;
            const float keep = 3 + 0.9f * std::max(0.f, v);
            const float theirs = std::max(0.f, glm::dot(seen_[j].velocity, me.forward));
            cap = std::min(cap, gap < 1.5f ? 0.f : std::max(0.f, theirs + 0.5f * (gap - keep)));
        }

        // A side street gives way at its stop line to whatever comes along the main road.
        const Pilot& pilot = line;
        if (lane.cross && lane.stop_at >= 0) {
            const float to_line = lane.stop_at - pilot.progress();
            if (to_line > -0.5f && to_line < 35 && main_road_busy(lane.crossing))
                cap = std::min(cap, std::sqrt(2 * kStopDecel * std::max(0.f, to_line - 1)));
        }

        // A siren close by: over to the right and slow, stopped when it comes up from behind.
        float want_offset = 0;
        if (siren && player) {
            const Vec3 d = player->transform().position() - me.position;
            if (glm::length(d) < kSirenReach) {
                want_offset = kPullOver;
                cap = std::min(cap, glm::dot(d, me.forward) < 0 ? 2.5f : 6.f);
            }
        }
        const float ease = 1.5f * dt;
        car.offset += std::clamp(want_offset - car.offset, -ease, ease);
        follower->pilot().set_offset(car.offset);
        follower->set_limit(cap);

        // Knocked off its lane or over, or come to its lane's end: back to the start.
        const bool lost = o->transform().up().y < 0.4f ||
                          std::fabs(pilot.off_line() - car.offset) > 10;
        car.lost_for = lost ? car.lost_for + dt : 0.f;
        if (pilot.remaining() < 4 || car.lost_for > 4) {
            if (!respawn(car)) follower->set_limit(0);
        }
    }
}

void Traffic::bind(Binder<Traffic>& b) {
    b.field("lanes", &Traffic::lanes)
        .field("density", &Traffic::density)
        .field("seed", &Traffic::seed)
        .field("speedKmh", &Traffic::speedKmh)
        .field("maxCars", &Traffic::maxCars)
        .field("laneOffset", &Traffic::laneOffset)
        .field("colours", &Traffic::colours)
        .validate([](Traffic& t) -> std::string {
            for (const std::string& l : t.lanes)
                if (l != "with" && l != "against" && l != "cross")
                    return "lanes: each is \"with\", \"against\" or \"cross\", not \"" + l + "\"";
            if (!(t.density >= 0 && t.density <= 10)) return "density: 0 to 10 cars per 100 m";
            if (!(t.speedKmh.x > 0 && t.speedKmh.y >= t.speedKmh.x && t.speedKmh.y <= 150))
                return "speedKmh: [slowest, fastest], above 0 and at most 150";
            if (t.maxCars < 0 || t.maxCars > 40) return "maxCars: 0 to 40";
            return {};
        });
}
QV_COMPONENT(Traffic);

}  // namespace qv::game
