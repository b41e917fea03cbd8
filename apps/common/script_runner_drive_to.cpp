#include "apps/common/script_runner.h"

// `drive-to`: the player's car driven by a pilot along the level's route to a named object,
// minding the other cars, a frame at a time until it is there or the time allowed is up.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>

#include "apps/common/game_app.h"
#include "apps/common/scene_query.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/car_controller.h"
#include "engine/physics/collider.h"

namespace qv::app {

namespace {

// The car the player drives now: the one whose controller reads the player's axes.
Object* player_car(Runtime& rt) {
    Object* found = nullptr;
    for (CarController* c : rt.find_components<CarController>())
        if (c->driven() && !c->object().destroy_pending()) {
            if (!found || c->object().tag == "Player") found = &c->object();
        }
    return found;
}

float flat_distance(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The line from the car to the target: the route's way points still ahead of the car, up to
// the stretch that passes nearest the target, and then the target itself.
std::vector<Vec3> line_to(const Object& car, const Vec3& goal) {
    const Vec3 from = car.transform().position();
    std::vector<Vec3> route = game::level_route(car);
    // The trail gathers the way points passed onto the car's nose; they are behind it now.
    std::size_t first = 0;
    while (first < route.size() && flat_distance(route[first], from) < 8) ++first;
    route.erase(route.begin(), route.begin() + static_cast<std::ptrdiff_t>(first));
    // The car may be well down the road (a second drive-to, a line laid again after a target
    // that moves): the line takes up the route from the stretch the car is on.
    std::size_t on = 0;
    float nearest = 1e30f;
    Vec3 on_road = from;
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        const Vec3 a = route[i], ab = route[i + 1] - a, ap = from - a;
        const float len2 = ab.x * ab.x + ab.z * ab.z;
        const float t = len2 > 1e-6f ? std::clamp((ap.x * ab.x + ap.z * ab.z) / len2, 0.f, 1.f) : 0.f;
        const float d = flat_distance(from, a + ab * t);
        if (d < nearest) {
            nearest = d;
            on = t > 0 ? i + 1 : i;
            on_road = a + ab * t;
        }
    }
    route.erase(route.begin(), route.begin() + static_cast<std::ptrdiff_t>(on));
    // On the road, the line takes up the route's own from the car's place along it rather than
    // from the car: a line laid again while the car is wide of the road's middle (round a
    // corner, passing a car) still runs down the middle, clear of the oncoming lane.
    const Vec3 start = nearest < 4 ? on_road : from;
    if (!route.empty() && flat_distance(start, route.front()) < 0.5f) route.erase(route.begin());
    std::size_t cut = route.size();
    float best = flat_distance(start, goal);
    for (std::size_t i = 0; i < route.size(); ++i)
        if (float d = flat_distance(route[i], goal); d < best) {
            best = d;
            cut = i;
        }
    std::vector<Vec3> line{start};
    if (cut < route.size()) {
        // Stop at the point before the nearest one when the target lies short of it.
        const Vec3 dir = route[cut] - (cut > 0 ? route[cut - 1] : from);
        const bool before = glm::dot(goal - route[cut], dir) < 0;
        const std::size_t end = before ? cut : cut + 1;
        line.insert(line.end(), route.begin(), route.begin() + static_cast<std::ptrdiff_t>(end));
    }
    line.push_back(goal);
    return line;
}

// Whether the car is at the target: its centre inside the target's trigger volume (by then the
// volume has taken the car in), or for an object without one, within a few metres of it.
// `slack` widens the volume, for a car that something took over at its edge.
bool at_target(const Object& car, const Object& target, float slack) {
    const Vec3 p = car.transform().position();
    for (const Collider* c : target.get_components<Collider>()) {
        const auto* box = dynamic_cast<const BoxCollider*>(c);
        if (!box || !c->isTrigger) continue;
        const Vec3 local = target.transform().inverse_transform_point(p) - box->center;
        const Vec3 half = box->size * 0.5f + Vec3{slack, slack, slack};
        return std::fabs(local.x) <= half.x && std::fabs(local.z) <= half.z &&
               std::fabs(local.y) <= half.y + 2.f;
    }
    return flat_distance(p, target.transform().position()) <= 3 + slack;
}

// The cars a drive-to minds on its way: every other car of the scene but the one the target
// rides on (a fleeing car carries its goal, and is there to be caught).
std::vector<Ref<Object>> other_cars(Runtime& rt, const Object& car, const Object& target) {
    std::vector<Ref<Object>> out;
    for (CarController* c : rt.find_components<CarController>()) {
        Object& o = c->object();
        bool carries_target = false;
        for (const Object* at = &target; at && !carries_target; at = at->parent())
            carries_target = at == &o;
        if (&o != &car && !carries_target) out.push_back(o.ref());
    }
    return out;
}

// Seconds a drive-to may take before it is given up: a slow pace over its line, and some.
constexpr double kDriveToSlack = 20;
constexpr double kDriveToSlowPace = 5;  // metres a second

}  // namespace

void ScriptRunner::start_drive_to(const ScriptLine& l) {
    Runtime& rt = host_.game_app().runtime();
    Object* target = SceneQuery(rt).target("GameObject@" + l.arg(0)).object;
    Object* car = player_car(rt);
    if (!car)
        throw ScriptError(script_.file(), l.number, "drive-to: no car is driven by the player now");
    ++expectations_;  // a target not reached fails the line like an expectation
    DriveTo d;
    d.line = &l;
    d.car = car->ref();
    d.target = target->ref();
    d.target_name = l.arg(0);
    d.cap_ms = l.args.size() > 1 ? l.float_arg(1) / 3.6f : 1e3f;
    d.aimed_at = target->transform().position();
    d.pilot.set_path(line_to(*car, d.aimed_at));
    d.others = other_cars(rt, *car, *target);
    d.road_width = game::level_road_width(*car);
    d.budget = kDriveToSlack + d.pilot.length() / kDriveToSlowPace;
    d.give_up_at = rt.clock().unscaled_time() + d.budget;
    for (const char* axis : {"Vertical", "Horizontal", "Brake"}) held_axes_.push_back(axis);
    rt.trace("drive_to", {{"target", l.arg(0)}, {"line", l.number},
                          {"metres", d.pilot.length()}});
    drive_to_ = std::move(d);
}

// One frame of a drive-to; false once it is over (reached, or given up with a failure).
bool ScriptRunner::steer_drive_to() {
    DriveTo& d = *drive_to_;
    Runtime& rt = host_.game_app().runtime();
    Object* car = d.car.get();
    Object* target = d.target.get();
    const ScriptLine& l = *d.line;
    auto finish = [&](const std::string& failure) {
        if (!failure.empty()) fail(l, failure);
        rt.trace("drive_to", {{"target", d.target_name}, {"line", l.number},
                              {"reached", failure.empty()},
                              {"closest", std::round(std::min(d.closest, 999.f) * 100) / 100}});
        drive_to_.reset();
        let_go();
        return false;
    };
    if (!target) return finish("'" + d.target_name + "' is gone");
    if (!car) return finish("the car is gone");
    if (at_target(*car, *target, 0)) return finish({});
    auto* controller = car->get_component<CarController>();
    auto where = [&] {
        const Vec3 at = car->transform().position();
        char buf[200];
        std::snprintf(buf, sizeof buf, "%.1f m short of '%s', the car at (%.1f, %.1f, %.1f)",
                      flat_distance(at, target->transform().position()), d.target_name.c_str(),
                      at.x, at.y, at.z);
        return std::string(buf);
    };
    // The target itself may take the car as it touches it: a goal hides it, a switch point
    // hands the driving to another car.
    if (!controller || !controller->driven() || !car->active_in_hierarchy())
        return finish(at_target(*car, *target, 3)
                          ? std::string()
                          : "the player stopped driving the car " + where());
    if (rt.quit_requested()) return finish("the app quit " + where());
    if (rt.clock().unscaled_time() >= d.give_up_at)
        return finish("not there in " + std::to_string(static_cast<int>(d.budget)) +
                      " s, " + where());
    // A target that moves (a fleeing car carries its goal) is followed where it has gone.
    if (const float moved = flat_distance(target->transform().position(), d.aimed_at); moved > 3) {
        d.aimed_at = target->transform().position();
        d.pilot.set_path(line_to(*car, d.aimed_at));
        d.budget += moved / kDriveToSlowPace;
        d.give_up_at += moved / kDriveToSlowPace;
    }
    d.seen.clear();
    const game::RoadUser me = game::road_user(*car);
    for (const Ref<Object>& r : d.others) {
        const Object* o = r.get();
        // A car on a road above or below (a bridge, a drop) is in nobody's way.
        if (!o || !o->active_in_hierarchy() ||
            std::fabs(o->transform().position().y - me.position.y) > 3)
            continue;
        d.seen.push_back(game::road_user(*o));
        d.closest = std::min(d.closest, game::gap_between(me, d.seen.back()));
    }
    const CarInputs in = d.pilot.drive(*controller, rt.clock().delta_time(), d.cap_ms, d.seen,
                                       d.road_width / 2);
    rt.input().set_axis("Vertical", in.throttle);
    rt.input().set_axis("Horizontal", in.steer);
    rt.input().set_axis("Brake", in.brake);
    return true;
}

}  // namespace qv::app
