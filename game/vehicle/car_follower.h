#pragma once

#include <array>
#include <span>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/car_controller.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Another car on the road as a driver sees it: where it is, which way it faces, how it moves,
// and half its width (x) and half its length (y), in metres.
struct RoadUser {
    Vec3 position{0, 0, 0};
    Vec3 forward{0, 0, 1};
    Vec3 velocity{0, 0, 0};
    Vec2 half{0.9f, 2.15f};
};
// A car as a RoadUser: its place, its body's velocity and its collider's box.
RoadUser road_user(const qv::Object& car);
// The room between two cars on the ground, metres (0 or less: touching), as boxes seen from
// above; a little short of the true distance where they stand at an angle, never more.
float gap_between(const RoadUser& a, const RoadUser& b);

// The driving of one car along a line of points, worked out a frame at a time from what the car
// does, as a driver feels it: how far the nose is off the line, how fast the car turns for the
// wheel it is given, how hard it slows on the brake. It knows nothing of the car's make: it
// learns how the car answers the wheel and the brake as it drives, and takes bends at the speed
// the car has shown it can hold, so a heavier or softer car is driven more gently without a
// setting of its own. The same pilot drives traffic, a fleeing fugitive and a script's
// `drive-to` (there through the player's own axes).
class Pilot {
public:
    // A line to follow, in world space. With `loop` the last point leads back to the first.
    void set_path(std::vector<Vec3> points, bool loop = false);
    const std::vector<Vec3>& path() const { return points_; }
    bool loop() const { return loop_; }

    // The inputs for the coming frame, for the car as it stands now; `dt` is the frame's scaled
    // time. `cap_ms` is the most the pilot drives at here (metres a second), 0 to stop.
    CarInputs drive(const CarController& car, float dt, float cap_ms);
    // The same, minding the cars about on a road `room` metres either side of the line: the
    // pilot looks along its line for a car in its way, moves over within the road to pass it
    // where the road beside it stays clear until it is past, and otherwise holds back behind
    // it. It keeps to the line itself (where the coins and the gates are) while nothing is in
    // the way, and the offset is its own from then on.
    CarInputs drive(const CarController& car, float dt, float cap_ms,
                    std::span<const RoadUser> others, float room);

    // Metres along the line from the car to its end (0 past it; a loop never ends).
    float remaining() const;
    float length() const { return total_; }
    // The car's distance along the line, and how far it is off the line, from the last drive().
    float progress() const { return progress_; }
    bool located() const { return located_; }
    float off_line() const { return off_line_; }
    // The point `ahead` metres further along the line than the car, and the line's way there.
    Vec3 point_ahead(float ahead) const;
    Vec3 direction_at(float s) const;
    Vec3 at(float s) const;
    // Where a point lies by the line between `from` and `to` metres along it: how far along,
    // and how far to the right of it (negative: left). False when the line has no stretch.
    bool place_on_line(const Vec3& p, float from, float to, float& s, float& side) const;
    // Drive this many metres to the right of the line (negative: left), as a car pulling over.
    void set_offset(float metres) { offset_ = metres; }
    float offset() const { return offset_; }
    // The speed the line allows `ahead` metres on (bends taken at what the car can hold).
    float speed_allowed(float ahead_from, float horizon) const;

    // What the pilot has learnt of the car: the sideways pull it holds in a bend and the
    // slowing it gets from the brake, in m/s^2.
    float grip() const { return grip_; }
    float braking() const { return braking_; }

private:
    void locate(const Vec3& p);
    float make_way(std::span<const RoadUser> others, float room, Vec2 me, const Vec3& me_at,
                   const Vec3& me_fwd, float v, float dt);

    std::vector<Vec3> points_;
    std::vector<float> cumulative_;  // distance along the line to each point
    std::vector<float> bend_;        // curvature at each point, 1/m
    bool loop_ = false;
    float total_ = 0;

    std::size_t segment_ = 0;  // the stretch the car is on
    bool located_ = false;
    float progress_ = 0;
    float off_line_ = 0;
    float offset_ = 0;
    float plan_ = 0;  // where across the road it means to be, minding the cars
    // A car in sight, put on the line.
    struct InTheWay {
        float enter, exit;  // seconds until the car is beside it, and until it is past it
        float lo, hi;       // the width it takes up meanwhile, metres right of the line
        float gap;          // metres from the car's nose to it along the line
        float speed;        // its speed along the line, m/s
    };
    std::vector<InTheWay> in_the_way_;  // these two kept to spare a frame's allocations
    std::vector<RoadUser> near_;

    // What the car was doing at the previous frame.
    bool seen_ = false;
    float last_heading_ = 0;
    float last_speed_ = 0;
    CarInputs last_;

    // Learnt from the car: yaw rate per unit of steering, by bands of speed; the pull it holds;
    // the braking it gets. They start cautious and grow as the car shows more.
    std::array<float, 12> steer_gain_{};
    float grip_ = 5;
    float braking_ = 4;
    float saturated_for_ = 0;
    float stuck_for_ = 0;
    float reversing_for_ = 0;
    float blocked_for_ = 0;
    float backed_off_ = 0;
    float nudging_for_ = 0;
};

// The way points of the level a car drives in: the `Route` of the nearest parent that has one.
std::vector<Vec3> level_route(const qv::Object& car);
// The width of that level's road, metres: its road pieces' (the route builder lays them all
// alike), or the builder's usual 12 where the level has none.
float level_road_width(const qv::Object& car);

// A car that drives itself along way points: traffic in its lane, a fugitive on its escape. It
// sets the car's own inputs (the car is `selfDriven`), at `speedKmh` or what the bends allow.
class CarFollower : public qv::Component {
public:
    std::vector<qv::Ref<qv::Object>> points;  // the way points, in order; none: the level's Route
    bool loop = false;                        // back to the first point after the last
    float speedKmh = 50;

    Pilot& pilot() { return pilot_; }
    const Pilot& pilot() const { return pilot_; }
    // A line given by code (a lane of the traffic) instead of `points`.
    void set_line(std::vector<Vec3> line, bool looped);
    // The most it may drive at from now on, in m/s (traffic ahead, a stop line); below 0 none.
    void set_limit(float ms) { limit_ = ms; }
    float limit() const { return limit_; }

    void start() override;
    void update() override;

    static void bind(qv::Binder<CarFollower>& b);

private:
    Pilot pilot_;
    qv::CarController* car_ = nullptr;  // its car's, found at the first frame
    float limit_ = -1;
    bool given_line_ = false;
};

}  // namespace qv::game
