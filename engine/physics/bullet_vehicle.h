#pragma once

#include <memory>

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
    // Casts a wheel's ray at solid things only: never at triggers, never at the car itself.
    class Raycaster : public btVehicleRaycaster {
    public:
        Raycaster(btDynamicsWorld& world, const btCollisionObject& chassis)
            : world_(world), chassis_(chassis) {}
        void* castRay(const btVector3& from, const btVector3& to,
                      btVehicleRaycasterResult& result) override;

    private:
        btDynamicsWorld& world_;
        const btCollisionObject& chassis_;
    };

    void apply_tuning();
    float forward_speed_kmh() const;

    btDynamicsWorld& world_;
    btRigidBody& chassis_;
    std::weak_ptr<Component> car_;
    Raycaster raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
};

}  // namespace qv
