/*
 * Keeps Bullet's world matched to the colliders, bodies and cars that join and leave the scene. A
 * solid collider becomes part of the nearest body at or above its object, or a static piece if
 * there is none; a trigger becomes a volume of its own that pushes nothing. When a body's set of
 * colliders changes, the body is taken out of the world, given a new shape and put back by
 * apply_mode. Bullet holds plain pointers to shapes and bodies that the entries here own, so each
 * teardown detaches first and frees afterwards.
 */
#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_vehicle.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/car_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object.h"

// How colliders and bodies join and leave the world, and the shapes and modes they have there.

namespace qv {

using namespace bullet;

namespace {

// Given to static pieces and bodies alike. By default Bullet multiplies the two frictions of a
// contact, so 0.6 on 0.6 acts as 0.36.
constexpr float kFriction = 0.6f;
// Below this an extent is treated as this, so a flattened object still has a shape.
constexpr float kSmallest = 1e-3f;
constexpr float kHullMargin = 0.01f;

// Drag in the engine is a rate per second; Bullet's damping is the share lost per second.
float damping_of(float rate) {
    // Bullet scales velocity by (1 - damping)^dt, so this form gives exp(-rate * dt) whatever the
    // step length. A rate of 1 gives about 0.632, leaving 37% of the speed after one second; a
    // negative rate counts as 0.
    return 1.f - std::exp(-std::max(0.f, rate));
}

// The length is squared, so the offset must be under 1e-6. W is compared by its absolute value
// because q and -q are the same rotation.
bool near_identity(const btTransform& t) {
    return t.getOrigin().length2() < 1e-12f &&
           std::fabs(std::fabs(t.getRotation().getW()) - 1.f) < 1e-7f;
}

}  // namespace

// Adding a collider twice does nothing. Entries are held by pointer, so the addresses kept in the
// index, in bodies and in Bullet's user pointers stay valid when the list grows. The serial
// records the join order.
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
    // With 100 entries the 33rd removal compacts the list; with 200 it is the 51st, the first to
    // pass a quarter. Until then loops over colliders_ must skip entries whose collider is null.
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
    // A trigger stays a separate volume even below a body, so it adds nothing to that body's shape
    // or inertia.
    if (!e.trigger) {
        if (BodyEntry* owner = owner_of(c.object())) {
            e.owner = owner;
            // Sorted by serial, so the order of a body's child shapes follows the join order even
            // when a collider is placed again later.
            auto at = std::lower_bound(
                owner->colliders.begin(), owner->colliders.end(), e.serial,
                [](const ColliderEntry* x, std::uint64_t s) { return x->serial < s; });
            owner->colliders.insert(at, &e);
            // The rebuild reads e.shape through the owner's list, so the shape must be made and
            // the entry inserted before this.
            rebuild_body(*owner);
            return;
        }
        // Zero mass makes the piece static in Bullet.
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, e.shape.get());
        info.m_friction = kFriction;
        info.m_startWorldTransform = collider_world_pose(e);
        auto piece = std::make_unique<btRigidBody>(info);
        piece->setUserPointer(&e);
        // The tag tells what the user pointer refers to: a ColliderEntry under kPieceTag, a
        // BodyEntry under kBodyTag.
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

// An entry has either an object of its own (a piece or a volume) or an owner. In both cases the
// shape is freed last, once nothing in the world points to it. Placing the entry again needs a new
// shape.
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

// The search starts at the object itself and goes up, so the nearest body wins: a collider under a
// body nested in another belongs to the inner one.
BulletWorld::BodyEntry* BulletWorld::owner_of(const Object& o) const {
    for (const Object* at = &o; at; at = at->parent())
        if (auto it = body_by_object_.find(at); it != body_by_object_.end()) return it->second;
    return nullptr;
}

// An object carries one body; a second RigidBody on it is ignored.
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
        // Appending keeps the list sorted by serial, because colliders_ is itself in join order.
        b.colliders.push_back(&e);
    }

    build_body_shape(b);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape_of(b));
    info.m_friction = kFriction;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBodyTag);
    apply_mode(b);  // mass, flags and the pose from the transform
    // Velocities set before the body existed are applied after apply_mode, whose first call on a
    // body zeroes its motion.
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
    // The vehicle was built on references to the world and this body, so it goes before the body
    // does.
    b->vehicle.reset();
    if (b->in_world) world_->removeRigidBody(b->body.get());
    b->body.reset();
    b->compound.reset();
    b->empty.reset();
    // Taken out before the entry is destroyed below, since these colliders still need a new place.
    // By the time place runs, the maps no longer know this body, so owner_of finds one further up
    // or none.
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

// Car and body may join in either order: if the body is not there yet, add_body attaches the
// vehicle when it comes.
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
    // A vehicle that now belongs to another controller is left alone.
    if (held && held != &car) return;
    b.vehicle.reset();
    // A body with a vehicle may have been barred from sleeping. The state has to be forced, since
    // Bullet's ordinary setter does not leave DISABLE_DEACTIVATION. A kinematic body keeps it.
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
            // Each collider's pose is expressed in the body's frame: for an unrotated body at (0,
            // 1, 0), a centre at (0, 3, 0) becomes (0, 2, 0). Scale goes into the offset here and
            // into the shape in make_shape, so the child poses carry none.
            const Vec3 at =
                ct.position() + ct.rotation() * (e->collider->center * ct.lossy_scale());
            poses.push_back(to_bt(inverse * (at - origin), inverse * ct.rotation()));
        }
        // A lone collider that sits exactly on the body lends its own shape directly; an offset or
        // turned one needs a compound to hold its pose.
        if (b.colliders.size() > 1 || !near_identity(poses.front())) {
            compound =
                std::make_unique<btCompoundShape>(true, static_cast<int>(b.colliders.size()));
            for (std::size_t i = 0; i < b.colliders.size(); ++i)
                compound->addChildShape(poses[i], b.colliders[i]->shape.get());
        }
    }
    std::swap(b.compound, compound);
    std::swap(b.empty, empty);
    // In add_body the body does not exist yet and receives the shape through its constructor.
    if (b.body) b.body->setCollisionShape(shape_of(b));
}

// Valid only after build_body_shape: with neither a compound nor an empty shape, the body has
// exactly one collider.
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

// Applies the RigidBody's settings and puts the body into the world. It is removed first because
// the collision group and mask are fixed when a body is added. The shape must already be set,
// since the inertia is computed from it. Motion and pose are reset only on the first call or on a
// change between kinematic and dynamic.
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
        // The floor matters because Bullet would treat a dynamic body of zero mass as static.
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
    // Set before the body is added, because adding gives a dynamic body the world's gravity unless
    // this flag is present.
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
    // With the flag set, adding leaves the body's old gravity in place, so it is cleared by hand.
    if (!rb.useGravity) body.setGravity(btVector3(0, 0, 0));
    b.in_world = true;

    if (switching) {
        // The body starts from its transform: as seen through the parents for a kinematic
        // body, which follows its transform; as its own local pose for a dynamic one.
        const Transform& t = rb.transform();
        const btTransform pose = to_bt(t.position(), t.rotation());
        body.setWorldTransform(pose);
        // Set along with the world transform, so that interpolation does not start from the old
        // pose.
        body.setInterpolationWorldTransform(pose);
        b.local_position = rb.isKinematic ? t.position() : t.local_position();
        b.local_rotation = rb.isKinematic ? t.rotation() : t.local_rotation();
    }
    b.configured = true;
    // The next call compares this with isKinematic to detect a switch.
    b.kinematic = rb.isKinematic;
    b.mass = rb.mass;
    b.drag = rb.drag;
    b.angular_drag = rb.angularDrag;
    b.gravity = rb.useGravity;
}

std::unique_ptr<btCollisionShape> BulletWorld::make_shape(ColliderEntry& e) const {
    const Collider& c = *e.collider;
    const ColliderShape s = c.shape();
    e.built = s;
    e.built_center = c.center;
    e.built_scale = c.transform().lossy_scale();
    // A mirrored object has a negative scale, while a shape needs positive extents: a scale of -2
    // sizes like 2.
    const Vec3 k = glm::abs(e.built_scale);
    switch (s.kind) {
        case ColliderShape::Kind::Sphere: {
            // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1,
            // 3, 2) gives 1.5.
            const float r = s.radius * std::max(k.x, std::max(k.y, k.z));
            return std::make_unique<btSphereShape>(std::max(r, kSmallest));
        }
        case ColliderShape::Kind::Ramp: {
            // Half extents, each with a floor: size (2, 1, 0) at scale 1 gives (1, 0.5, 0.001).
            const Vec3 h = glm::max(s.size * k * 0.5f, Vec3(kSmallest));
            auto hull = std::make_unique<btConvexHullShape>();
            // The wedge of the "ramp" mesh: flat bottom, rising toward +z.
            for (float x : {-h.x, h.x}) {
                // Three corners for each side: the low front edge, the bottom back edge and the
                // top back edge. The false puts off the bounds update, which recalcLocalAabb then
                // does once for all six points.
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

// Tells whether the collider's object or an ancestor has changed its transform, or the line of
// parents itself has changed, since the last call. It compares stored objects and change counts
// link by link up to the root. The first call finds an empty chain, so it returns true and records
// it.
bool BulletWorld::chain_changed(ColliderEntry& e) {
    std::size_t i = 0;
    const Object* o = &e.collider->object();
    for (; o && i < e.chain.size(); o = o->parent(), ++i) {
        const ColliderEntry::Link& l = e.chain[i];
        if (l.object != o || l.changes != o->transform().changes()) break;
    }
    // Both must run out together; a chain that grew or lost a parent counts as changed.
    if (!o && i == e.chain.size()) return false;
    e.chain.clear();
    for (o = &e.collider->object(); o; o = o->parent())
        e.chain.push_back({o, o->transform().changes()});
    return true;
}

btTransform BulletWorld::collider_world_pose(const ColliderEntry& e) const {
    const Vec3 scale = e.collider->transform().lossy_scale();
    // Position and rotation are those stored in the entry, while the scale is read from the
    // transform now. The scale keeps its sign here, so a mirrored object mirrors its centre too:
    // centre (1, 0, 0) at scale -2 lies at -2 before rotation.
    return to_bt(e.position + e.rotation * (e.collider->center * scale), e.rotation);
}

}  // namespace qv
