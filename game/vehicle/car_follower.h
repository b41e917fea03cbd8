#pragma once

#include <array>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/car_controller.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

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
};

// The way points of the level a car drives in: the `Route` of the nearest parent that has one.
std::vector<Vec3> level_route(const qv::Object& car);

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
    float limit_ = -1;
    bool given_line_ = false;
};

}  // namespace qv::game
