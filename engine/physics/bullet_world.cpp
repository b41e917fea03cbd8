#include "engine/physics/bullet_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_physics.h"
#include "engine/physics/bullet_vehicle.h"
#include "engine/physics/car_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv {

using namespace bullet;

namespace {

constexpr float kGravity = -9.81f;
constexpr float kFriction = 0.6f;
// What a Bullet object's user index says its user pointer is.
constexpr int kPieceTag = 1;  // a ColliderEntry: a static piece or a trigger
constexpr int kBodyTag = 2;   // a BodyEntry
// Below this an extent is treated as this, so a flattened object still has a shape.
constexpr float kSmallest = 1e-3f;
constexpr float kHullMargin = 0.01f;
// The accumulator counts a step due when it is this close to one, so 60 frames of 1/60 s are
// exactly 60 steps despite rounding.
constexpr double kStepSlack = 1e-9;

// Drag in the engine is a rate per second; Bullet's damping is the share lost per second.
float damping_of(float rate) {
    return 1.f - std::exp(-std::max(0.f, rate));
}

bool near_identity(const btTransform& t) {
    return t.getOrigin().length2() < 1e-12f &&
           std::fabs(std::fabs(t.getRotation().getW()) - 1.f) < 1e-7f;
}

constexpr int kPoolSize = 256;

}  // namespace

std::unique_ptr<PhysicsSystem> make_bullet_physics(Runtime& rt) {
    auto world = std::make_unique<BulletWorld>(rt);
    world->adopt_live_components();
    return world;
}

BulletWorld::BulletWorld(Runtime& rt) : rt_(rt) {
    // Bullet's default pools hold 4,096 contact manifolds and collision algorithms, 4 MB made
    // and touched up front; a level has a few dozen touching pairs at once (a car on its road),
    // and a pool that runs out takes more from the heap.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kPoolSize;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kPoolSize;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                       solver_.get(), config_.get());
    world_->setGravity(btVector3(0, kGravity, 0));
    // Static pieces keep their bounds until they are moved; only moving things are refreshed.
    world_->setForceUpdateAllAabbs(false);
}

BulletWorld::~BulletWorld() {
    // Bodies and pieces leave before the world that holds them goes.
    clear();
}

void BulletWorld::adopt_live_components() {
    for (Object* root : rt_.roots())
        root->walk([this](Object& o) {
            if (!o.active_in_hierarchy()) return;
            for (auto& c : o.components()) {
                if (!c->active_and_enabled()) continue;
                if (auto* rb = dynamic_cast<RigidBody*>(c.get()))
                    add_body(*rb);
                else if (auto* col = dynamic_cast<Collider*>(c.get()))
                    add_collider(*col);
            }
        });
}

void BulletWorld::clear() {
    for (auto& b : bodies_) {
        b->vehicle.reset();
        if (b->in_world) world_->removeRigidBody(b->body.get());
        b->rb->in_world_ = false;
    }
    for (auto& e : colliders_)
        if (e->object) world_->removeCollisionObject(e->object.get());
    bodies_.clear();
    colliders_.clear();
    removed_colliders_ = 0;
    collider_index_.clear();
    body_index_.clear();
    body_by_object_.clear();
    contacts_.clear();
    found_.clear();
}

// ------------------------------------------------------------------------------ the steps

void BulletWorld::step(double scaled_delta) {
    if (!(scaled_delta > 0)) return;
    for (auto& b : bodies_)
        if (b->vehicle)
            if (CarController* car = b->vehicle->controller()) car->contact_ = CarContact{};
    accumulator_ += scaled_delta;
    int taken = 0;
    while (accumulator_ + kStepSlack >= kFixedStep && taken < kMaxStepsPerFrame) {
        accumulator_ = std::max(0.0, accumulator_ - kFixedStep);
        fixed_step();
        ++taken;
    }
    if (accumulator_ + kStepSlack >= kFixedStep) accumulator_ = std::fmod(accumulator_, kFixedStep);
    deliver_entries();
}

void BulletWorld::fixed_step() {
    push_game_changes();
    for (auto& b : bodies_)
        if (!b->kinematic) {
            const btTransform& pose = b->body->getWorldTransform();
            b->before_position = to_vec(pose.getOrigin());
            b->before_rotation = to_quat(pose.getRotation());
        }
    for (auto& b : bodies_)
        if (b->vehicle) b->vehicle->before_step(kFixedStep);
    world_->stepSimulation(static_cast<btScalar>(kFixedStep), 0, static_cast<btScalar>(kFixedStep));
    ++steps_;
    find_trigger_entries();
    find_car_contacts();
    write_back();
}

void BulletWorld::refresh_changed_shapes() {
    for (auto& ep : colliders_) {
        ColliderEntry& e = *ep;
        if (!e.collider) continue;  // removed
        const Collider& c = *e.collider;
        e.moved = chain_changed(e);
        if (c.isTrigger == e.trigger && c.shape() == e.built && c.center == e.built_center &&
            (!e.moved || c.transform().lossy_scale() == e.built_scale))
            continue;
        if (BodyEntry* owner = e.owner; owner && c.isTrigger == e.trigger) {
            // The old shape goes only once the body holds the new one.
            auto old = std::move(e.shape);
            e.shape = make_shape(e);
            rebuild_body(*owner);
            continue;
        }
        // Same serial: a trigger rebuilt in place does not report the colliders inside again.
        unplace(e);
        place(e);
    }
}

void BulletWorld::push_game_changes() {
    refresh_changed_shapes();
    for (auto& bp : bodies_) {
        BodyEntry& b = *bp;
        RigidBody& rb = *b.rb;
        if (rb.isKinematic != b.kinematic || rb.mass != b.mass || rb.drag != b.drag ||
            rb.angularDrag != b.angular_drag || rb.useGravity != b.gravity)
            apply_mode(b);
        btRigidBody& body = *b.body;
        Transform& t = rb.transform();
        if (b.kinematic) {
            // A kinematic body follows its transform wherever it is set, through its parents
            // too; Bullet takes its velocity from the move.
            const Vec3 p = t.position();
            const Quat q = t.rotation();
            if (p != b.local_position || q != b.local_rotation) {
                b.local_position = p;
                b.local_rotation = q;
                body.setWorldTransform(to_bt(p, q));
            }
            rb.velocity_set_ = rb.angular_velocity_set_ = false;
            rb.pending_force_ = Vec3{0, 0, 0};
            continue;
        }
        if (t.local_position() != b.local_position || t.local_rotation() != b.local_rotation) {
            // Moved by hand since the last step: the body jumps there.
            const btTransform pose = to_bt(t.position(), t.rotation());
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
            b.local_position = t.local_position();
            b.local_rotation = t.local_rotation();
            body.activate(true);
        }
        if (rb.velocity_set_) {
            body.setLinearVelocity(to_bt(rb.velocity_));
            rb.velocity_set_ = false;
            body.activate(true);
        }
        if (rb.angular_velocity_set_) {
            body.setAngularVelocity(to_bt(rb.angular_velocity_));
            rb.angular_velocity_set_ = false;
            body.activate(true);
        }
        if (rb.pending_force_ != Vec3{0, 0, 0}) {
            body.applyCentralForce(to_bt(rb.pending_force_));
            rb.pending_force_ = Vec3{0, 0, 0};
            body.activate(true);
        }
    }
    for (auto& ep : colliders_) {
        ColliderEntry& e = *ep;
        if (!e.object || !e.moved) continue;
        const Transform& t = e.collider->transform();
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        if (p == e.position && q == e.rotation) continue;
        e.position = p;
        e.rotation = q;
        e.object->setWorldTransform(collider_world_pose(e));
        world_->updateSingleAabb(e.object.get());
    }
}

void BulletWorld::find_trigger_entries() {
    struct Touch {
        TriggerContacts::Pair pair;
        const ColliderEntry* trigger;
        const ColliderEntry* collider;
    };
    std::vector<Touch> touches;
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const ColliderEntry* t0 = trigger_entry(m->getBody0());
        const ColliderEntry* t1 = trigger_entry(m->getBody1());
        if ((t0 == nullptr) == (t1 == nullptr)) continue;
        const ColliderEntry* trigger = t0 ? t0 : t1;
        const btCollisionObject* other = t0 ? m->getBody1() : m->getBody0();
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (p.getDistance() > 0) continue;
            // For a body of several colliders, the point names the part that touched.
            const int part = t0 ? p.m_index1 : p.m_index0;
            const ColliderEntry* entering = nullptr;
            if (other->getUserIndex() == kBodyTag) {
                const auto* b = static_cast<const BodyEntry*>(other->getUserPointer());
                if (b->colliders.empty()) continue;
                entering = part >= 0 && part < static_cast<int>(b->colliders.size())
                               ? b->colliders[static_cast<std::size_t>(part)]
                               : b->colliders.front();
            }
            if (!entering) continue;
            touches.push_back({{trigger->serial, entering->serial}, trigger, entering});
        }
    }
    std::vector<TriggerContacts::Pair> pairs;
    pairs.reserve(touches.size());
    for (auto& t : touches) pairs.push_back(t.pair);
    for (const auto& entry : contacts_.update(std::move(pairs))) {
        auto it = std::find_if(touches.begin(), touches.end(),
                               [&](const Touch& t) { return t.pair == entry; });
        found_.push_back(
            {it->trigger->collider->weak_from_this(), it->collider->collider->weak_from_this()});
    }
}

void BulletWorld::find_car_contacts() {
    for (auto& b : bodies_)
        if (b->vehicle)
            if (CarController* car = b->vehicle->controller()) car->contact_.touching = false;
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        for (int side = 0; side < 2; ++side) {
            const btCollisionObject* self = side == 0 ? m->getBody0() : m->getBody1();
            const btCollisionObject* other = side == 0 ? m->getBody1() : m->getBody0();
            if (self->getUserIndex() != kBodyTag || trigger_entry(other)) continue;
            if (!other->hasContactResponse()) continue;
            const auto* entry = static_cast<const BodyEntry*>(self->getUserPointer());
            CarController* car = entry->vehicle ? entry->vehicle->controller() : nullptr;
            if (!car) continue;
            const auto* body = btRigidBody::upcast(self);
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& p = m->getContactPoint(k);
                if (p.getDistance() > 0.01f) continue;
                CarContact& c = car->contact_;
                const btVector3 at = side == 0 ? p.getPositionWorldOnA() : p.getPositionWorldOnB();
                const btVector3 normal = p.m_normalWorldOnB;
                btVector3 v = body ? body->getVelocityInLocalPoint(at - body->getCenterOfMassPosition())
                                   : btVector3(0, 0, 0);
                v -= normal * v.dot(normal);
                c.touching = true;
                c.point = to_vec(at);
                c.sliding_speed = std::max(c.sliding_speed, static_cast<float>(v.length()));
                c.impulse = std::max(c.impulse, static_cast<float>(p.getAppliedImpulse()));
            }
        }
    }
}

void BulletWorld::write_back() {
    for (auto& bp : bodies_) {
        BodyEntry& b = *bp;
        RigidBody& rb = *b.rb;
        btRigidBody& body = *b.body;
        if (!b.kinematic) {
            const btTransform& pose = body.getWorldTransform();
            Transform& t = rb.transform();
            b.after_position = to_vec(pose.getOrigin());
            b.after_rotation = to_quat(pose.getRotation());
            b.stepped = true;
            t.set_position(b.after_position);
            t.set_rotation(b.after_rotation);
            b.local_position = t.local_position();
            b.local_rotation = t.local_rotation();
        }
        rb.velocity_ = to_vec(body.getLinearVelocity());
        rb.angular_velocity_ = to_vec(body.getAngularVelocity());
        rb.sleeping_ = body.getActivationState() == ISLAND_SLEEPING;
        if (b.vehicle) b.vehicle->after_step();
    }
}

bool BulletWorld::drawn_pose(const Object& o, Vec3& position, Quat& rotation) const {
    auto it = body_by_object_.find(&o);
    if (it == body_by_object_.end()) return false;
    const BodyEntry& b = *it->second;
    const Transform& t = o.transform();
    if (b.kinematic || !b.stepped || !b.in_world || t.local_position() != b.local_position ||
        t.local_rotation() != b.local_rotation)
        return false;
    const float along = static_cast<float>(std::clamp(accumulator_ / kFixedStep, 0.0, 1.0));
    position = glm::mix(b.before_position, b.after_position, along);
    rotation = glm::slerp(b.before_rotation, b.after_rotation, along);
    return true;
}

void BulletWorld::moving_objects(std::vector<const Object*>& out) const {
    for (auto& b : bodies_)
        if (!b->kinematic && b->stepped && b->in_world) out.push_back(&b->rb->object());
}

void BulletWorld::deliver_entries() {
    if (found_.empty()) return;
    // A delivery may hide, show or destroy things, and the next steps may find new entries.
    auto found = std::move(found_);
    found_.clear();
    for (auto& f : found) {
        auto trigger = f.trigger.lock();
        auto entering = f.collider.lock();
        if (!trigger || !entering) continue;
        auto& t = static_cast<Collider&>(*trigger);
        auto& c = static_cast<Collider&>(*entering);
        // Hidden or switched off since the step: it takes no part any more.
        if (!t.active_and_enabled() || !c.active_and_enabled()) continue;
        rt_.deliver_trigger_enter(t.object(), c);
    }
}

// ------------------------------------------------------------------- colliders and bodies

void BulletWorld::add_collider(Collider& c) {
    if (collider_index_.count(&c)) return;
    auto entry = std::make_unique<ColliderEntry>();
    entry->collider = &c;
    entry->serial = next_serial_++;
    ColliderEntry& e = *entry;
    colliders_.push_back(std::move(entry));
    collider_index_[&c] = &e;
    place(e);
}

void BulletWorld::remove_collider(Collider& c) {
    auto it = collider_index_.find(&c);
    if (it == collider_index_.end()) return;
    ColliderEntry* e = it->second;
    unplace(*e);
    collider_index_.erase(it);
    // Left in place and dropped in batches, so that a scene's pieces leaving one by one do not
    // move the list once each; the join order of the others stays.
    e->collider = nullptr;
    e->chain.clear();
    if (++removed_colliders_ > 32 && removed_colliders_ * 4 > colliders_.size()) {
        std::erase_if(colliders_, [](auto& p) { return p->collider == nullptr; });
        removed_colliders_ = 0;
    }
}

void BulletWorld::place(ColliderEntry& e) {
    Collider& c = *e.collider;
    e.trigger = c.isTrigger;
    const Transform& t = c.transform();
    e.position = t.position();
    e.rotation = t.rotation();
    e.shape = make_shape(e);
    if (!e.trigger) {
        if (BodyEntry* owner = owner_of(c.object())) {
            e.owner = owner;
            auto at = std::lower_bound(
                owner->colliders.begin(), owner->colliders.end(), e.serial,
                [](const ColliderEntry* x, std::uint64_t s) { return x->serial < s; });
            owner->colliders.insert(at, &e);
            rebuild_body(*owner);
            return;
        }
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, e.shape.get());
        info.m_friction = kFriction;
        info.m_startWorldTransform = collider_world_pose(e);
        auto piece = std::make_unique<btRigidBody>(info);
        piece->setUserPointer(&e);
        piece->setUserIndex(kPieceTag);
        world_->addRigidBody(piece.get(), kStatic, kStaticMask);
        e.object = std::move(piece);
        return;
    }
    auto volume = std::make_unique<btCollisionObject>();
    volume->setCollisionShape(e.shape.get());
    volume->setWorldTransform(collider_world_pose(e));
    volume->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
    volume->setUserPointer(&e);
    volume->setUserIndex(kPieceTag);
    world_->addCollisionObject(volume.get(), kTrigger, kTriggerMask);
    e.object = std::move(volume);
}

void BulletWorld::unplace(ColliderEntry& e) {
    if (e.object) {
        world_->removeCollisionObject(e.object.get());
        e.object.reset();
    }
    if (BodyEntry* owner = e.owner) {
        std::erase(owner->colliders, &e);
        e.owner = nullptr;
        // The body lets go of the shape before the shape goes.
        rebuild_body(*owner);
    }
    e.shape.reset();
}

BulletWorld::BodyEntry* BulletWorld::owner_of(const Object& o) const {
    for (const Object* at = &o; at; at = at->parent())
        if (auto it = body_by_object_.find(at); it != body_by_object_.end()) return it->second;
    return nullptr;
}

void BulletWorld::add_body(RigidBody& rb) {
    if (body_index_.count(&rb) || body_by_object_.count(&rb.object())) return;
    auto entry = std::make_unique<BodyEntry>();
    entry->rb = &rb;
    entry->serial = next_serial_++;
    BodyEntry& b = *entry;
    bodies_.push_back(std::move(entry));
    body_index_[&rb] = &b;
    body_by_object_[&rb.object()] = &b;

    // Colliders on this object and below that were static pieces, or parts of a body further up,
    // now move with this body.
    for (auto& ep : colliders_) {
        ColliderEntry& e = *ep;
        if (!e.collider || e.trigger || e.owner == &b || owner_of(e.collider->object()) != &b)
            continue;
        unplace(e);
        e.owner = &b;
        e.shape = make_shape(e);
        b.colliders.push_back(&e);
    }

    build_body_shape(b);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape_of(b));
    info.m_friction = kFriction;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBodyTag);
    apply_mode(b);  // mass, flags and the pose from the transform
    if (rb.velocity_set_) b.body->setLinearVelocity(to_bt(rb.velocity_));
    if (rb.angular_velocity_set_) b.body->setAngularVelocity(to_bt(rb.angular_velocity_));
    rb.velocity_set_ = rb.angular_velocity_set_ = false;
    rb.in_world_ = true;
    attach_vehicle(b);
}

void BulletWorld::remove_body(RigidBody& rb) {
    auto it = body_index_.find(&rb);
    if (it == body_index_.end()) return;
    BodyEntry* b = it->second;
    b->vehicle.reset();
    if (b->in_world) world_->removeRigidBody(b->body.get());
    b->body.reset();
    b->compound.reset();
    b->empty.reset();
    auto orphans = std::move(b->colliders);
    body_index_.erase(it);
    if (auto at = body_by_object_.find(&rb.object()); at != body_by_object_.end() && at->second == b)
        body_by_object_.erase(at);
    else
        std::erase_if(body_by_object_, [b](auto& kv) { return kv.second == b; });
    std::erase_if(bodies_, [b](auto& p) { return p.get() == b; });
    rb.in_world_ = false;
    rb.sleeping_ = false;
    // Its colliders stay: as pieces, or parts of a body further up.
    for (ColliderEntry* e : orphans) {
        e->owner = nullptr;
        e->shape.reset();
        place(*e);
    }
}

void BulletWorld::add_car(CarController& car) {
    auto it = body_by_object_.find(&car.object());
    if (it != body_by_object_.end()) attach_vehicle(*it->second);
}

void BulletWorld::remove_car(CarController& car) {
    auto it = body_by_object_.find(&car.object());
    if (it == body_by_object_.end()) return;
    BodyEntry& b = *it->second;
    if (!b.vehicle) return;
    CarController* held = b.vehicle->controller();
    if (held && held != &car) return;
    b.vehicle.reset();
    if (!b.kinematic) b.body->forceActivationState(ACTIVE_TAG);
}

void BulletWorld::attach_vehicle(BodyEntry& b) {
    if (b.vehicle || !b.body) return;
    auto* car = b.rb->object().get_component<CarController>();
    if (!car) return;
    b.vehicle = std::make_unique<BulletVehicle>(*world_, *b.body, *car);
}

void BulletWorld::build_body_shape(BodyEntry& b) {
    // Built here; after the swap these hold the old shapes, which go once the body has the new.
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    if (b.colliders.empty()) {
        empty = std::make_unique<btEmptyShape>();
    } else {
        const Transform& bt = b.rb->transform();
        const Vec3 origin = bt.position();
        const Quat inverse = glm::inverse(bt.rotation());
        std::vector<btTransform> poses;
        for (const ColliderEntry* e : b.colliders) {
            const Transform& ct = e->collider->transform();
            const Vec3 at =
                ct.position() + ct.rotation() * (e->collider->center * ct.lossy_scale());
            poses.push_back(to_bt(inverse * (at - origin), inverse * ct.rotation()));
        }
        if (b.colliders.size() > 1 || !near_identity(poses.front())) {
            compound =
                std::make_unique<btCompoundShape>(true, static_cast<int>(b.colliders.size()));
            for (std::size_t i = 0; i < b.colliders.size(); ++i)
                compound->addChildShape(poses[i], b.colliders[i]->shape.get());
        }
    }
    std::swap(b.compound, compound);
    std::swap(b.empty, empty);
    if (b.body) b.body->setCollisionShape(shape_of(b));
}

btCollisionShape* BulletWorld::shape_of(const BodyEntry& b) {
    if (b.compound) return b.compound.get();
    if (b.empty) return b.empty.get();
    return b.colliders.front()->shape.get();
}

void BulletWorld::rebuild_body(BodyEntry& b) {
    if (!b.body) return;
    if (b.in_world) {
        world_->removeRigidBody(b.body.get());
        b.in_world = false;
    }
    build_body_shape(b);
    // The mass and inertia again, for the new shape; the motion goes on.
    apply_mode(b);
}

void BulletWorld::apply_mode(BodyEntry& b) {
    RigidBody& rb = *b.rb;
    btRigidBody& body = *b.body;
    const bool switching = !b.configured || rb.isKinematic != b.kinematic;
    if (b.in_world) {
        world_->removeRigidBody(&body);
        b.in_world = false;
    }
    const int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                   btCollisionObject::CF_STATIC_OBJECT);
    if (rb.isKinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
        // Bullet marks a massless body static; a kinematic one is moved, so it is not.
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        const float mass = std::max(rb.mass, kSmallest);
        btVector3 inertia(0, 0, 0);
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setCollisionFlags(flags);
        body.setMassProps(mass, inertia);
        body.forceActivationState(b.vehicle ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        body.setDeactivationTime(0);
    }
    body.updateInertiaTensor();
    if (switching) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    }
    body.setDamping(damping_of(rb.drag), damping_of(rb.angularDrag));
    if (rb.useGravity)
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    else
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // A body that enters no trigger volumes is never paired with one at all.
    const int no_triggers = rb.entersTriggers ? 0 : kTrigger;
    if (rb.isKinematic)
        world_->addRigidBody(&body, kKinematic, kKinematicMask & ~no_triggers);
    else
        world_->addRigidBody(&body, kDynamic, kDynamicMask & ~no_triggers);
    if (!rb.useGravity) body.setGravity(btVector3(0, 0, 0));
    b.in_world = true;

    if (switching) {
        // The body starts from its transform: as seen through the parents for a kinematic
        // body, which follows its transform; as its own local pose for a dynamic one.
        const Transform& t = rb.transform();
        const btTransform pose = to_bt(t.position(), t.rotation());
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        b.local_position = rb.isKinematic ? t.position() : t.local_position();
        b.local_rotation = rb.isKinematic ? t.rotation() : t.local_rotation();
    }
    b.configured = true;
    b.kinematic = rb.isKinematic;
    b.mass = rb.mass;
    b.drag = rb.drag;
    b.angular_drag = rb.angularDrag;
    b.gravity = rb.useGravity;
}

const BulletWorld::ColliderEntry* BulletWorld::trigger_entry(const btCollisionObject* o) const {
    if (o->getUserIndex() != kPieceTag) return nullptr;
    const auto* e = static_cast<const ColliderEntry*>(o->getUserPointer());
    return e->trigger ? e : nullptr;
}

std::unique_ptr<btCollisionShape> BulletWorld::make_shape(ColliderEntry& e) const {
    const Collider& c = *e.collider;
    const ColliderShape s = c.shape();
    e.built = s;
    e.built_center = c.center;
    e.built_scale = c.transform().lossy_scale();
    const Vec3 k = glm::abs(e.built_scale);
    switch (s.kind) {
        case ColliderShape::Kind::Sphere: {
            const float r = s.radius * std::max(k.x, std::max(k.y, k.z));
            return std::make_unique<btSphereShape>(std::max(r, kSmallest));
        }
        case ColliderShape::Kind::Ramp: {
            const Vec3 h = glm::max(s.size * k * 0.5f, Vec3(kSmallest));
            auto hull = std::make_unique<btConvexHullShape>();
            // The wedge of the "ramp" mesh: flat bottom, rising toward +z.
            for (float x : {-h.x, h.x}) {
                hull->addPoint(btVector3(x, -h.y, -h.z), false);
                hull->addPoint(btVector3(x, -h.y, h.z), false);
                hull->addPoint(btVector3(x, h.y, h.z), false);
            }
            hull->recalcLocalAabb();
            hull->setMargin(kHullMargin);
            return hull;
        }
        case ColliderShape::Kind::Box:
        default: {
            const Vec3 h = glm::max(s.size * k * 0.5f, Vec3(kSmallest));
            return std::make_unique<btBoxShape>(to_bt(h));
        }
    }
}

bool BulletWorld::chain_changed(ColliderEntry& e) {
    std::size_t i = 0;
    const Object* o = &e.collider->object();
    for (; o && i < e.chain.size(); o = o->parent(), ++i) {
        const ColliderEntry::Link& l = e.chain[i];
        if (l.object != o || l.changes != o->transform().changes()) break;
    }
    if (!o && i == e.chain.size()) return false;
    e.chain.clear();
    for (o = &e.collider->object(); o; o = o->parent())
        e.chain.push_back({o, o->transform().changes()});
    return true;
}

btTransform BulletWorld::collider_world_pose(const ColliderEntry& e) const {
    const Vec3 scale = e.collider->transform().lossy_scale();
    return to_bt(e.position + e.rotation * (e.collider->center * scale), e.rotation);
}

}  // namespace qv
