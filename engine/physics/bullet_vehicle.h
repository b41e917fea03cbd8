#pragma once

#include <memory>
#include <vector>

#include "engine/physics/bullet_convert.h"

namespace qv {

class CarController;
class Component;

// Private to the physics sources, like everything that includes Bullet.
//
// The Bullet side of a CarController: a raycast vehicle on the car's chassis body. It applies
// the controller's controls before each fixed step and hands the wheels back after it.
class BulletVehicle {
public:
    BulletVehicle(btDynamicsWorld& world, btRigidBody& chassis, CarController& car);
    ~BulletVehicle();
    BulletVehicle(const BulletVehicle&) = delete;
    BulletVehicle& operator=(const BulletVehicle&) = delete;

    void before_step(double dt);
    void after_step();
    // Empty once the controller is destroyed.
    CarController* controller() const;

private:
    // Finds what a wheel's ray stands on: solid things only, never a trigger, never the car
    // itself. The things near the car are gathered once a step, from the broadphase, for all
    // four wheels; each wheel's ray then meets them exactly (bullet_ray.h).
    class Raycaster : public btVehicleRaycaster {
    public:
        Raycaster(btDynamicsWorld& world, const btCollisionObject& chassis)
            : world_(world), chassis_(chassis) {}
        // Gathers the solid things whose bounds meet the box from `low` to `high`.
        void gather(const btVector3& low, const btVector3& high);
        // Lets go of them before anything can leave the world.
        void forget();
        void* castRay(const btVector3& from, const btVector3& to,
                      btVehicleRaycasterResult& result) override;

    private:
        btDynamicsWorld& world_;
        const btCollisionObject& chassis_;
        std::vector<const btCollisionObject*> near_;
        btVector3 low_{0, 0, 0}, high_{0, 0, 0};
        bool gathered_ = false;
    };

    void apply_tuning();
    // Gathers what the wheels' rays may meet in this step, where the car stands now.
    void gather_ground();
    float forward_speed_kmh() const;

    btDynamicsWorld& world_;
    btRigidBody& chassis_;
    std::weak_ptr<Component> car_;
    Raycaster raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
};

}  // namespace qv
