/*
 * Drives a Bullet raycast vehicle from a CarController and copies the outcome back. Before a step,
 * before_step refreshes the tuning, asks the controller for its controls, sets steering, engine
 * and brakes, and updates the vehicle, whose wheel rays come back through Raycaster::castRay.
 * After the step, after_step turns the wheel data into the controller's speed and wheel states.
 * Near objects are gathered once for the four rays and released straight after the update. The
 * controller is held weakly, and both step methods do nothing once it is gone.
 */
#include "engine/physics/bullet_vehicle.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_ray.h"
#include "engine/physics/car_controller.h"

namespace qv {

using namespace bullet;

namespace {

// Degrees per radian: multiply to get degrees, divide to get radians.
constexpr float kDegrees = 57.29577951308232f;
constexpr float kKmhPerMetreSecond = 3.6f;
constexpr float kFullTurn = 6.283185307179586f;
// Indices of the wheels, in the order CarController::wheels() lists them.
enum Wheel : int { kFrontLeft = 0, kFrontRight = 1, kRearLeft = 2, kRearRight = 3 };

}  // namespace

void BulletVehicle::Raycaster::gather(const btVector3& low, const btVector3& high) {
    struct Near : btBroadphaseAabbCallback {
        Near(std::vector<const btCollisionObject*>& out, const btCollisionObject& self)
            : out_(out), self_(self) {}
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // Solid means in a solid group and willing to collide with dynamic bodies; triggers
            // fail the group test.
            const bool solid = (proxy->m_collisionFilterGroup & kSolidMask) &&
                               (proxy->m_collisionFilterMask & kDynamic);
            if (o != &self_ && solid && btRigidBody::upcast(o) && o->hasContactResponse())
                out_.push_back(o);
            return true;
        }
        std::vector<const btCollisionObject*>& out_;
        const btCollisionObject& self_;
    } near(near_, chassis_);
    near_.clear();
    world_.getBroadphase()->aabbTest(low, high, near);
    // The box is remembered so that castRay can tell whether the list is complete for its ray.
    low_ = low;
    high_ = high;
    gathered_ = true;
}

void BulletVehicle::Raycaster::forget() {
    near_.clear();
    gathered_ = false;
}

void* BulletVehicle::Raycaster::castRay(const btVector3& from, const btVector3& to,
                                        btVehicleRaycasterResult& result) {
    btVector3 low = from, high = from;
    low.setMin(to);
    high.setMax(to);
    // The list is complete only for rays inside the gathered box. A ray that leaves it on any axis
    // could meet something not listed, so it gathers for itself.
    const bool covered = gathered_ && low_.x() <= low.x() && low_.y() <= low.y() &&
                         low_.z() <= low.z() && high.x() <= high_.x() &&
                         high.y() <= high_.y() && high.z() <= high_.z();
    if (!covered) gather(low, high);
    const btCollisionObject* hit = nullptr;
    // Starts at the segment's end and shrinks with each nearer hit, so the last object to report a
    // hit is the nearest.
    btScalar fraction = 1;
    btVector3 normal(0, 1, 0);
    for (const btCollisionObject* o : near_)
        if (ray_test(*o, *o->getCollisionShape(), o->getWorldTransform(), from, to, fraction,
                     normal))
            hit = o;
    // A list gathered for this one ray is dropped at once, so no object pointers outlive the call.
    if (!covered) forget();
    if (!hit) return nullptr;
    result.m_hitPointInWorld = from.lerp(to, fraction);
    result.m_hitNormalInWorld = normal;
    result.m_distFraction = fraction;
    // The upcast cannot give null, because gather lists only rigid bodies.
    return const_cast<btRigidBody*>(btRigidBody::upcast(hit));
}

BulletVehicle::BulletVehicle(btDynamicsWorld& world, btRigidBody& chassis, CarController& car)
    : world_(world), chassis_(chassis), car_(car.weak_from_this()), raycaster_(world, chassis) {
    btRaycastVehicle::btVehicleTuning tuning;
    // The vehicle keeps a pointer to raycaster_, which is declared before vehicle_ and so is
    // destroyed after it.
    vehicle_ = std::make_unique<btRaycastVehicle>(tuning, &chassis_, &raycaster_);
    // x right, y up, z forward, as the engine's transforms.
    vehicle_->setCoordinateSystem(0, 1, 2);
    const btVector3 down(0, -1, 0), axle(-1, 0, 0);
    const float half_track = car.trackWidth * 0.5f;
    const float y = car.wheelConnectionHeight;
    // In the order of the Wheel enum, which the rest of the code uses as indices. A trackWidth of
    // 1.6 puts the wheels at x = -0.8 and 0.8. These positions are read once, here.
    const btVector3 corners[4] = {{-half_track, y, car.frontAxle},
                                  {half_track, y, car.frontAxle},
                                  {-half_track, y, car.rearAxle},
                                  {half_track, y, car.rearAxle}};
    for (int i = 0; i < 4; ++i) {
        const bool front = i == kFrontLeft || i == kFrontRight;
        vehicle_->addWheel(corners[i], down, axle, car.suspensionRestLength, car.wheelRadius,
                           tuning, front);
    }
    // Travel is bounded by the rest length: the wheel never sinks above its connection point.
    for (int i = 0; i < 4; ++i)
        vehicle_->getWheelInfo(i).m_maxSuspensionTravelCm = car.suspensionRestLength * 100.f;
    apply_tuning();
    // A car is always ready for input, so its body never falls asleep.
    chassis_.setActivationState(DISABLE_DEACTIVATION);
    vehicle_->resetSuspension();
    // Gives the wheels a pose before the first step; false takes the chassis's current transform,
    // not an interpolated one.
    for (int i = 0; i < 4; ++i) vehicle_->updateWheelTransform(i, false);
}

BulletVehicle::~BulletVehicle() = default;

// The lock ends on return, so the pointer does not keep the controller alive; use it at once and
// do not store it.
CarController* BulletVehicle::controller() const {
    return static_cast<CarController*>(car_.lock().get());
}

// Called before each step as well, so changes to these values on the controller take effect while
// the car runs.
void BulletVehicle::apply_tuning() {
    CarController* car = controller();
    if (!car) return;
    for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
        btWheelInfo& w = vehicle_->getWheelInfo(i);
        w.m_suspensionStiffness = car->suspensionStiffness;
        w.m_wheelsDampingCompression = car->suspensionCompression;
        w.m_wheelsDampingRelaxation = car->suspensionRelaxation;
        w.m_maxSuspensionForce = car->maxSuspensionForce;
        w.m_frictionSlip = car->frictionSlip;
        w.m_rollInfluence = car->rollInfluence;
    }
}

// Signed speed along the chassis's z axis: 10 m/s forward gives 36, reversing is negative, and a
// purely sideways slide gives 0.
float BulletVehicle::forward_speed_kmh() const {
    const btVector3 forward = chassis_.getWorldTransform().getBasis().getColumn(2);
    return forward.dot(chassis_.getLinearVelocity()) * kKmhPerMetreSecond;
}

void BulletVehicle::gather_ground() {
    // Each wheel's ray runs from its connection point down its suspension, as far as the
    // suspension's rest and the wheel's radius reach.
    const btTransform& chassis = vehicle_->getChassisWorldTransform();
    // An inside-out box, so the first point sets both corners.
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
    for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
        const btWheelInfo& w = vehicle_->getWheelInfo(i);
        const btVector3 from = chassis(w.m_chassisConnectionPointCS);
        // A rest length of 0.3 and a radius of 0.35 give a reach of 0.65. It has to match the
        // length of Bullet's own wheel ray, or castRay finds the ray uncovered and gathers again.
        const btVector3 to = from + chassis.getBasis() * w.m_wheelDirectionCS *
                                        (w.getSuspensionRestLength() + w.m_wheelsRadius);
        for (const btVector3& p : {from, to}) {
            low.setMin(p);
            high.setMax(p);
        }
    }
    raycaster_.gather(low, high);
}

void BulletVehicle::before_step(double dt) {
    CarController* car = controller();
    if (!car) return;
    apply_tuning();
    // The controller sees the speed from before this step.
    const CarControls c = car->next_controls(forward_speed_kmh(), dt);

    const float steer = c.steer_angle / kDegrees;
    vehicle_->setSteeringValue(steer, kFrontLeft);
    vehicle_->setSteeringValue(steer, kFrontRight);

    const bool front = car->front_driven(), rear = car->rear_driven();
    // The number of driven wheels: a motor force of 4000 gives 1000 per wheel with both axles
    // driven, or 2000 with one. With none it is 0, but then no wheel is powered and the division
    // is not reached.
    const float driven = static_cast<float>((front ? 2 : 0) + (rear ? 2 : 0));
    // Bullet brakes by a largest impulse per step, so forces become impulses here.
    const float step = static_cast<float>(dt);
    for (int i = 0; i < 4; ++i) {
        const bool is_front = i == kFrontLeft || i == kFrontRight;
        const bool powered = is_front ? front : rear;
        vehicle_->applyEngineForce(powered ? c.motor_force / driven : 0.f, i);
        // The brake is shared by four wheels, the handbrake by the rear two. A brake of 4000 with
        // a handbrake of 2000 gives 1000 at each front wheel and 2000 at each rear one.
        float brake = c.brake_force / 4.f + (is_front ? 0.f : c.handbrake_force / 2.f);
        vehicle_->setBrake(brake * step, i);
    }

    const btVector3 v = chassis_.getLinearVelocity();
    // Drag grows with the square of speed: at 20 m/s with airDrag 0.5 it is 200, against the
    // motion. Acting at the centre of mass, it adds no spin.
    if (car->airDrag > 0 && !chassis_.isStaticOrKinematicObject())
        chassis_.applyCentralForce(-v * v.length() * car->airDrag);

    // A kinematic chassis has no mass for the suspension to carry: the car stands frozen.
    if (chassis_.isStaticOrKinematicObject()) return;
    gather_ground();
    // Casts the wheel rays and applies suspension and tyre impulses to the chassis, so it must run
    // between gathering and forgetting.
    vehicle_->updateVehicle(step);
    raycaster_.forget();
}

void BulletVehicle::after_step() {
    CarController* car = controller();
    if (!car) return;
    car->speed_kmh_ = forward_speed_kmh();
    car->wheels_.resize(4);
    const btTransform& chassis = chassis_.getWorldTransform();
    const Quat body = to_quat(chassis.getRotation());
    for (int i = 0; i < 4; ++i) {
        btWheelInfo& w = vehicle_->getWheelInfo(i);
        const bool grounded = w.m_raycastInfo.m_isInContact;
        // Bullet only ever adds to the roll angle; keep it small so it stays precise.
        w.m_rotation = std::fmod(w.m_rotation, kFullTurn);
        WheelState& s = car->wheels_[static_cast<std::size_t>(i)];
        // Where the wheel's suspension holds it below the chassis as it stands after the step
        // (Bullet's own wheel pose is refreshed only before the next one).
        s.position = to_vec(chassis(w.m_chassisConnectionPointCS) +
                            chassis.getBasis() * w.m_wheelDirectionCS *
                                w.m_raycastInfo.m_suspensionLength);
        s.steer_angle = w.m_steering * kDegrees;
        s.spin_angle = wrap_degrees(w.m_rotation * kDegrees);
        // Applied right to left: the wheel spins about its axle, then steers, then follows the
        // body. Swapping spin and steer would leave the axle unsteered. Normalizing removes
        // rounding error.
        s.rotation = glm::normalize(body * angle_axis(s.steer_angle, kUp) *
                                    angle_axis(s.spin_angle, kRight));
        // Comes from the ray cast before the step, or from an earlier one while the chassis is
        // kinematic, as the update is then skipped.
        s.grounded = grounded;
        // Bullet's skid is the share of the wanted friction the tyre could give (1: all).
        s.slip = grounded ? std::clamp(1.f - w.m_skidInfo, 0.f, 1.f) : 0.f;
        s.front = w.m_bIsFrontWheel;
        s.left = i == kFrontLeft || i == kRearLeft;
    }
}

}  // namespace qv
