#include "engine/physics/car_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/box_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv {

namespace {

// Below this speed a car counts as standing, so throttle against the old direction of travel
// starts it the other way instead of braking.
constexpr float kStandingKmh = 3;
// The motor fades out over the last few km/h before the top speed, so the car settles there.
constexpr float kTopSpeedFadeKmh = 12;
// Reverse pulls with this share of the motor.
constexpr float kReverseShare = 0.6f;
constexpr float kKmhPerMetreSecond = 3.6f;
constexpr float kG = 9.81f;
constexpr float kDegrees = 57.29577951308232f;
// The wheels straighten faster than they turn in, as a driver letting the wheel go.
constexpr float kReturnSpeedFactor = 1.5f;

// The body a car gets when its object has none: about a saloon's size, the bottom a little
// above the wheel centres.
const Vec3 kDefaultBodySize{1.8f, 1.0f, 4.3f};
const Vec3 kDefaultBodyCenter{0, 0.45f, 0};

float approach(float from, float to, float max_delta) {
    if (from < to) return std::min(to, from + max_delta);
    return std::max(to, from - max_delta);
}

float fade(float speed, float limit) {
    return std::clamp((limit - speed) / kTopSpeedFadeKmh, 0.f, 1.f);
}

}  // namespace

RigidBody* CarController::body() const {
    return object().get_component<RigidBody>();
}

CarControls CarController::next_controls(float speed_kmh, double dt) {
    const float step = static_cast<float>(dt);
    CarControls out;
    if (!running()) {
        throttle_ = 0;
        steer_ = approach(steer_, 0, steerSpeed * kReturnSpeedFactor * step);
        out.brake_force = coastBrakeForce;
        out.steer_angle = steer_;
        return out;
    }

    CarInputs given = inputs_;
    if (!selfDriven) {
        const Input& in = runtime().input();
        given = {in.axis("Vertical"), in.axis("Horizontal"), in.axis("Brake"),
                 in.axis("Handbrake")};
    }
    const float throttle = std::clamp(given.throttle, -1.f, 1.f);
    throttle_ = throttle;
    const float steering = std::clamp(given.steer, -1.f, 1.f);
    const float brake = std::clamp(given.brake, 0.f, 1.f);
    const float handbrake = std::clamp(given.handbrake, 0.f, 1.f);

    out.brake_force = brake * maxBrakeForce;
    out.handbrake_force = handbrake * handbrakeForce;
    if (throttle > 0) {
        if (speed_kmh < -kStandingKmh)
            out.brake_force = std::max(out.brake_force, throttle * maxBrakeForce);
        else
            out.motor_force = throttle * maxMotorForce * fade(speed_kmh, topSpeedKmh);
    } else if (throttle < 0) {
        if (speed_kmh > kStandingKmh)
            out.brake_force = std::max(out.brake_force, -throttle * maxBrakeForce);
        else
            out.motor_force =
                throttle * maxMotorForce * kReverseShare * fade(-speed_kmh, reverseSpeedKmh);
    }
    // A pressed brake wins over the motor.
    if (out.brake_force > 0 || out.handbrake_force > 0) out.motor_force = 0;
    if (out.motor_force == 0 && out.brake_force == 0) out.brake_force = engineBraking;

    // The angle whose turn pulls `corneringGrip` at this speed: full lock when slow, a few
    // degrees at motorway speed.
    const float v = std::fabs(speed_kmh) / kKmhPerMetreSecond;
    const float wheelbase = frontAxle - rearAxle;
    const float pull = corneringGrip * kG;
    const float limit = std::min(maxSteerAngle, std::atan2(wheelbase * pull, v * v) * kDegrees);
    const float wanted = steering * limit;
    const bool returning = std::fabs(wanted) < std::fabs(steer_) || wanted * steer_ < 0;
    steer_ = approach(steer_, wanted, steerSpeed * (returning ? kReturnSpeedFactor : 1.f) * step);
    out.steer_angle = steer_;
    return out;
}

void CarController::awake() {
    Object& o = object();
    // Filled in before they are attached: a collider's size is read when it joins the world.
    if (!o.get_component<RigidBody>()) {
        auto rb = std::make_shared<RigidBody>();
        rb->mass = kDefaultMass;
        o.attach(rb);
    }
    bool has_body_collider = false;
    for (Collider* c : o.get_components<Collider>()) has_body_collider |= !c->isTrigger;
    if (!has_body_collider) {
        auto box = std::make_shared<BoxCollider>();
        box->size = kDefaultBodySize;
        box->center = kDefaultBodyCenter;
        o.attach(box);
    }
    if (PhysicsSystem* p = runtime().physics()) p->add_car(*this);
}

void CarController::on_destroy() {
    if (PhysicsSystem* p = runtime().physics()) p->remove_car(*this);
}

void CarController::bind(Binder<CarController>& b) {
    // Each number within what a car could be (the shipped ones sit well inside): past these the
    // solver's answers stop meaning anything and a level becomes unwinnable without an error.
    constexpr float kForce = 1e6f;  // newtons
    b.field("maxMotorForce", &CarController::maxMotorForce, within(0.0f, kForce))
        .field("maxBrakeForce", &CarController::maxBrakeForce, within(0.0f, kForce))
        .field("handbrakeForce", &CarController::handbrakeForce, within(0.0f, kForce))
        .field("coastBrakeForce", &CarController::coastBrakeForce, within(0.0f, kForce))
        .field("engineBraking", &CarController::engineBraking, within(0.0f, kForce))
        .field("airDrag", &CarController::airDrag, within(0.0f, 100.0f))
        .field("maxSteerAngle", &CarController::maxSteerAngle, within(0.0f, 80.0f))
        .field("corneringGrip", &CarController::corneringGrip, within(0.0f, 100.0f))
        .field("steerSpeed", &CarController::steerSpeed, within(0.0f, 10000.0f))
        .field("topSpeedKmh", &CarController::topSpeedKmh, within(0.0f, 1000.0f))
        .field("reverseSpeedKmh", &CarController::reverseSpeedKmh, within(0.0f, 1000.0f))
        .field("driveWheels", &CarController::driveWheels)
        .field("selfDriven", &CarController::selfDriven)
        .field("wheelRadius", &CarController::wheelRadius, within(0.0f, 5.0f))
        .field("wheelWidth", &CarController::wheelWidth, within(0.0f, 5.0f))
        .field("trackWidth", &CarController::trackWidth, within(0.0f, 20.0f))
        .field("frontAxle", &CarController::frontAxle, within(-50.0f, 50.0f))
        .field("rearAxle", &CarController::rearAxle, within(-50.0f, 50.0f))
        .field("wheelConnectionHeight", &CarController::wheelConnectionHeight, within(-10.0f, 10.0f))
        .field("suspensionRestLength", &CarController::suspensionRestLength, within(0.0f, 5.0f))
        .field("suspensionStiffness", &CarController::suspensionStiffness, within(0.0f, 1e4f))
        .field("suspensionCompression", &CarController::suspensionCompression, within(0.0f, 1e4f))
        .field("suspensionRelaxation", &CarController::suspensionRelaxation, within(0.0f, 1e4f))
        .field("maxSuspensionForce", &CarController::maxSuspensionForce, within(0.0f, 1e8f))
        .field("frictionSlip", &CarController::frictionSlip, within(0.0f, 100.0f))
        .field("rollInfluence", &CarController::rollInfluence, within(0.0f, 10.0f))
        .validate([](CarController& c) -> std::string {
            if (c.driveWheels != "front" && c.driveWheels != "rear" && c.driveWheels != "all")
                return "driveWheels: expected \"front\", \"rear\" or \"all\", got \"" +
                       c.driveWheels + "\"";
            if (!(c.wheelRadius > 0) || !(c.wheelWidth > 0))
                return "wheelRadius, wheelWidth: must be above 0";
            if (!(c.frontAxle > c.rearAxle)) return "frontAxle: must lie ahead of rearAxle";
            if (!(c.suspensionRestLength > 0) || !(c.suspensionStiffness > 0))
                return "suspensionRestLength, suspensionStiffness: must be above 0";
            if (c.maxMotorForce < 0 || c.maxBrakeForce < 0 || c.handbrakeForce < 0 ||
                c.coastBrakeForce < 0 || c.engineBraking < 0 || c.airDrag < 0)
                return "forces: must be 0 or more";
            if (!(c.maxSteerAngle >= 0) || !(c.corneringGrip > 0))
                return "maxSteerAngle, corneringGrip: maxSteerAngle 0 or more, corneringGrip above "
                       "0";
            if (!(c.topSpeedKmh > 0) || !(c.reverseSpeedKmh > 0))
                return "topSpeedKmh, reverseSpeedKmh: must be above 0";
            // The body, its wheels and its suspension are sized in the car's own frame.
            const Vec3 scale = c.object().transform().local_scale();
            for (float k : {scale.x, scale.y, scale.z})
                if (!(k >= 0.1f && k <= 10.0f))
                    return "scale: a car's object is scaled from 0.1 to 10, not " +
                           number_text(k);
            return {};
        });
}
QV_COMPONENT(CarController);

}  // namespace qv
