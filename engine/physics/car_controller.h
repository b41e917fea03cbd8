#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {

class BulletVehicle;
class RigidBody;

// One wheel as the window draws it: where it is, how far it is turned and how far it has rolled.
struct WheelState {
    Vec3 position{0, 0, 0};     // the wheel's centre, world space
    Quat rotation{1, 0, 0, 0};  // car rotation, then steering about up, then spin about the axle
    float steer_angle = 0;      // degrees, positive to the right
    float spin_angle = 0;       // degrees rolled forward, in [0, 360)
    bool grounded = false;
    bool front = false;
    bool left = false;
    // How far the tyre slides on the ground, 0 gripping to 1 sliding freely: the share of the
    // push it was asked for that its grip could not give (a skid, a wheel spinning up).
    float slip = 0;
};

// The car's body against the world's solid things (a barrier, a wall, another car; never the
// ground its wheels stand on) over the fixed steps of the last frame.
struct CarContact {
    float impulse = 0;        // the hardest push of a contact, newton-seconds: a hit
    bool touching = false;    // touching something at the frame's last step
    Vec3 point{0, 0, 0};      // where, in the world
    float sliding_speed = 0;  // how fast the body slides along it there, m/s: a scrape
};

// What a driver asks of the car, as the player's axes would: throttle -1..1 (negative reverses),
// steering -1..1 (positive right), brake and handbrake 0..1.
struct CarInputs {
    float throttle = 0;
    float steer = 0;
    float brake = 0;
    float handbrake = 0;
};

// What the car does in one fixed step, in newtons and degrees.
struct CarControls {
    float motor_force = 0;      // total at the driven wheels, negative backwards
    float brake_force = 0;      // total over the four wheels
    float handbrake_force = 0;  // total over the rear wheels
    float steer_angle = 0;      // degrees, positive to the right
};

// The player's car: a raycast vehicle on the rigid body of its own object, four wheels at the
// corners given below. While switched on it reads the engine's input every fixed step: axis
// "Vertical" is the throttle (-1..1, negative reverses; against the motion it brakes first),
// "Horizontal" the steering (-1..1, positive right), "Brake" and "Handbrake" (0..1). While
// switched off it ignores input, coasts with the wheels straightening and brakes to rest.
// A car with `selfDriven` set (traffic, a fleeing fugitive) reads the inputs its own driver
// hands it through set_inputs() instead, and is never the player's car.
//
// The car's object carries its RigidBody (mass 1200 suits the defaults) and a BoxCollider for the
// body; the controller adds both when they are missing. The object's origin is the car's centre
// of mass: it sits low, at about the height of the wheel centres, which keeps the car on its
// wheels in turns and lands it straight off a ramp.
class CarController : public Component {
public:
    static constexpr float kDefaultMass = 1200;

    float maxMotorForce = 7000;    // newtons at full throttle, split over the driven wheels
    float maxBrakeForce = 14000;   // newtons at full brake, over the four wheels
    float handbrakeForce = 9000;   // newtons at full handbrake, over the rear wheels
    float coastBrakeForce = 3000;  // newtons while switched off: the car brakes to rest
    float engineBraking = 1500;    // newtons with no pedal pressed, so a released car slows down
    float airDrag = 0.45f;         // newtons per (m/s)^2
    float maxSteerAngle = 32;      // degrees, at walking pace
    // The sideways pull, in g, that full steering asks of the tyres at speed: the wheels turn
    // only as far as that needs, so the car turns tightly when slow and stays calm when fast.
    float corneringGrip = 1.2f;
    float steerSpeed = 160;  // degrees per second the wheels turn toward the wanted angle
    float topSpeedKmh = 170;
    float reverseSpeedKmh = 35;
    std::string driveWheels = "all";  // "front", "rear" or "all"
    bool selfDriven = false;          // its inputs come from set_inputs(), not the player's axes

    float wheelRadius = 0.36f;
    float wheelWidth = 0.25f;
    float trackWidth = 1.62f;             // between the left and right wheel centres
    float frontAxle = 1.35f;              // z of the front wheels in the car's frame
    float rearAxle = -1.35f;              // z of the rear wheels
    float wheelConnectionHeight = 0.25f;  // y where a suspension meets the body
    float suspensionRestLength = 0.32f;
    float suspensionStiffness = 38;  // per kilogram of car
    float suspensionCompression = 3.6f;
    float suspensionRelaxation = 5.2f;
    float maxSuspensionForce = 60000;  // newtons per wheel
    float frictionSlip = 2.4f;         // tyre grip: how much of the load a tyre turns into push
    float rollInfluence = 0.08f;       // how much tyre forces roll the body; low keeps it upright

    // Forward speed along the car's nose, in km/h (negative backwards).
    float speed_kmh() const { return speed_kmh_; }
    // Whether the player drives the car now (switched on, shown, not self-driven).
    bool driven() const { return active_and_enabled() && !selfDriven; }
    // Whether anyone drives it: the player, or its own driver.
    bool running() const { return active_and_enabled(); }
    // The inputs a self-driven car follows from the next fixed step on.
    void set_inputs(const CarInputs& in) { inputs_ = in; }
    const CarInputs& inputs() const { return inputs_; }
    // Front left, front right, rear left, rear right; empty while the car is not in the world.
    const std::vector<WheelState>& wheels() const { return wheels_; }
    const CarContact& contact() const { return contact_; }
    // The throttle asked for at the last step, -1..1 (0 while switched off).
    float throttle() const { return throttle_; }
    RigidBody* body() const;
    bool front_driven() const { return driveWheels != "rear"; }
    bool rear_driven() const { return driveWheels != "front"; }

    // The controls for one fixed step of `dt` seconds at forward speed `speed_kmh`: from the
    // input while driven, else coasting to rest. Smooths the steering; called by the world.
    CarControls next_controls(float speed_kmh, double dt);

    void awake() override;
    void on_destroy() override;

    static void bind(Binder<CarController>& b);

private:
    friend class BulletVehicle;
    friend class BulletWorld;

    float steer_ = 0;  // the wheels' current angle, degrees
    CarInputs inputs_;
    float speed_kmh_ = 0;
    float throttle_ = 0;
    CarContact contact_;
    std::vector<WheelState> wheels_;
};

}  // namespace qv
