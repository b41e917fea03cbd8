#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {
class CarController;
class RigidBody;
}

namespace qv::game {

class CarFollower;
class PoliceSirenSound;

// The cars on a level's roads, a child of the level beside its `RouteBuilder`. When the level
// starts it lays its lanes beside the level's road, reading what the road left behind: "with"
// drives the `Route` way points 3 m right of the centre line, "against" drives them back 3 m
// left, and "cross" drives across each crossroads (`Junctions`) from one side street (`Road`'s
// `Street*`) to the other, both ways. It puts `density` cars on every 100 m of lane (at most
// `maxCars`, none near the player), each of the `TrafficCar` prefab with its own speed drawn from
// `speedKmh` and its own colour, all from `seed`. Every frame each car keeps its distance to
// what is ahead in its lane (another car, the player), a car on a side street gives way at the
// stop line while anything on the main road comes at the crossing, and all pull over and slow
// for a siren sounding close by. They are real bodies: the player can push and spin them; one
// knocked off its lane, overturned or at its lane's end starts again at its lane's start. Beyond
// the player's sight (160 m) a car leaves the physical world and moves on along its lane on paper,
// so a long level's traffic costs what the cars near the player cost.
class Traffic : public qv::Component {
public:
    std::vector<std::string> lanes{"with", "against"};
    float density = 1;  // cars per 100 m of lane
    int seed = 0;
    Vec2 speedKmh{30, 50};  // each car's own cruising speed lies between
    int maxCars = 20;
    float laneOffset = 3;   // metres from the centre line to a lane's
    std::vector<qv::MaterialRef> colours;  // one per car, drawn by `seed`

    // What the level has now, for tests and the benchmark.
    int car_count() const { return static_cast<int>(cars_.size()); }
    int lane_count() const { return static_cast<int>(lanes_.size()); }

    void start() override;
    void update() override;

    static void bind(qv::Binder<Traffic>& b);

private:
    struct Lane {
        std::vector<Vec3> line;
        float length = 0;
        bool cross = false;
        float stop_at = -1;  // metres along the lane to its stop line
        Vec3 crossing{0, 0, 0};
    };
    struct Car {
        qv::Ref<qv::Object> object;
        // Its parts, found once: good while `object` is.
        CarFollower* follower = nullptr;
        qv::RigidBody* body = nullptr;
        std::size_t lane = 0;
        float cruise = 0;  // m/s
        float offset = 0;  // metres right of the lane, eased toward where it wants to be
        float lost_for = 0;
        // Far from the player a car leaves the world and only its place along its lane moves
        // on, at its own speed; it comes back there, under way, as the player draws near.
        bool away = false;
        float along = 0;
    };
    // Another car the traffic must mind: the player's, a fugitive, a second car.
    struct Other {
        qv::Ref<qv::Object> object;
        const qv::CarController* controller = nullptr;  // good while `object` is
        const qv::RigidBody* body = nullptr;
        const PoliceSirenSound* siren = nullptr;
    };

    void lay_lanes();
    void place(Car& car, float s);
    bool respawn(Car& car);
    bool main_road_busy(const Vec3& crossing) const;
    void move_away_car(Car& car, const Vec3& player, float dt);
    std::uint32_t next_random();
    float random01();

    std::vector<Lane> lanes_;
    std::vector<Car> cars_;
    std::vector<Other> others_;
    std::uint32_t rng_ = 1;
    // Read every frame by the whole traffic: where each car is and how it moves.
    struct Seen {
        Vec3 position, forward, right, velocity;
        bool main_road;
        bool player;
    };
    std::vector<Seen> seen_;
};

}  // namespace qv::game
