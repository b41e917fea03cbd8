#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/physics/bullet_physics.h"
#include "engine/physics/car_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/ramp_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"

namespace qv::physics_test {

// Counts the trigger entries its object gets, with who entered.
class EntryLog : public Component {
public:
    struct Entry {
        std::string object;
        std::string tag;
        long long step;
    };
    std::vector<Entry> entries;
    void on_trigger_enter(Collider& other) override {
        entries.push_back(
            {other.object().name, other.object().tag, runtime().physics()->steps_taken()});
    }
};

// A runtime with the Bullet world and an empty scene, and builders for the usual things.
class PhysicsWorld : public ::testing::Test {
protected:
    PhysicsWorld() {
        rt.set_physics(make_bullet_physics(rt));
        rt.enter_scene(std::make_unique<Scene>("Test"));
    }

    Object& ground(float size = 400) {
        Object& o = rt.create_object("Ground");
        o.transform().set_position({0, -0.5f, 0});
        o.add_component<BoxCollider>().size = {size, 1, size};
        return o;
    }

    Object& crate(const std::string& name, Vec3 at, float mass = 10, Vec3 size = {1, 1, 1}) {
        Object& o = rt.create_object(name);
        o.transform().set_position(at);
        o.add_component<BoxCollider>().size = size;
        o.add_component<RigidBody>().mass = mass;
        return o;
    }

    Object& trigger(const std::string& name, Vec3 at, Vec3 size) {
        Object& o = rt.create_object(name);
        o.transform().set_position(at);
        auto& box = o.add_component<BoxCollider>();
        box.size = size;
        box.isTrigger = true;
        o.add_component<EntryLog>();
        return o;
    }

    // A car on its wheels at `at`, facing +z, its controller on or off.
    Object& car(const std::string& name, Vec3 at, bool on = true) {
        Object& o = rt.create_object(name);
        o.tag = "Player";
        o.transform().set_position(at);
        auto& controller = o.add_component<CarController>();
        controller.set_enabled(on);
        return o;
    }

    static CarController& controller(Object& o) { return *o.get_component<CarController>(); }
    static RigidBody& body(Object& o) { return *o.get_component<RigidBody>(); }
    static std::vector<EntryLog::Entry>& entries(Object& o) {
        return o.get_component<EntryLog>()->entries;
    }

    // Lets a fresh car settle on its springs before a test drives it.
    void settle(double seconds = 1.0) { rt.run_for(seconds); }

    void hold(const std::string& axis, float value, double seconds) {
        rt.input().set_axis(axis, value);
        rt.run_for(seconds);
        rt.input().set_axis(axis, 0);
    }

    Runtime rt;
};

}  // namespace qv::physics_test
