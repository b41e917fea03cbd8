/*
 * Reads the contact manifolds Bullet's dispatcher holds and turns them into two results. Pairs of
 * one trigger and one body's collider go through contacts_, and those it returns wait in found_
 * until deliver_entries hands them to the runtime. Contacts of car bodies are written straight
 * into their controllers' contact_. Scanning is kept apart from delivery because a delivery can
 * change the scene, while a scan works with raw pointers into it.
 */
#include <algorithm>

#include "engine/physics/bullet_vehicle.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/car_controller.h"
#include "engine/physics/collider.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

// What a step finds touching: the trigger entries, delivered once the frame's steps are done,
// and what each car's body meets.

namespace qv {

using namespace bullet;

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
        // Exactly one side must be a trigger; two triggers or two solid things make no entry.
        if ((t0 == nullptr) == (t1 == nullptr)) continue;
        const ColliderEntry* trigger = t0 ? t0 : t1;
        const btCollisionObject* other = t0 ? m->getBody1() : m->getBody0();
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            // Bullet also keeps points that are still a small gap apart; a positive distance is
            // such a gap.
            if (p.getDistance() > 0) continue;
            // For a body of several colliders, the point names the part that touched.
            const int part = t0 ? p.m_index1 : p.m_index0;
            const ColliderEntry* entering = nullptr;
            if (other->getUserIndex() == kBodyTag) {
                const auto* b = static_cast<const BodyEntry*>(other->getUserPointer());
                if (b->colliders.empty()) continue;
                // With three colliders, part 2 picks the last one, while -1 or 3 falls back to the
                // first.
                entering = part >= 0 && part < static_cast<int>(b->colliders.size())
                               ? b->colliders[static_cast<std::size_t>(part)]
                               : b->colliders.front();
            }
            if (!entering) continue;
            // Several contact points can push the same pair; the lookup below takes the first
            // match, as equal serials name the same colliders.
            touches.push_back({{trigger->serial, entering->serial}, trigger, entering});
        }
    }
    std::vector<TriggerContacts::Pair> pairs;
    pairs.reserve(touches.size());
    for (auto& t : touches) pairs.push_back(t.pair);
    // This runs even with no touches, so contacts_ also learns of a step in which nothing met.
    for (const auto& entry : contacts_.update(std::move(pairs))) {
        auto it = std::find_if(touches.begin(), touches.end(),
                               [&](const Touch& t) { return t.pair == entry; });
        // The entry pointers serve only within this scan; the queue holds weak references, so it
        // keeps no collider alive.
        found_.push_back(
            {it->trigger->collider->weak_from_this(), it->collider->collider->weak_from_this()});
    }
}

void BulletWorld::find_car_contacts() {
    // Only the flag is reset. The speed and impulse maxima carry over, so they can span several
    // scans.
    for (auto& b : bodies_)
        if (b->vehicle)
            if (CarController* car = b->vehicle->controller()) car->contact_.touching = false;
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        // Both sides are tried, so when two cars collide each gets the contact.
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
                // Unlike a trigger entry, a gap of up to 0.01 still counts as touching here.
                if (p.getDistance() > 0.01f) continue;
                CarContact& c = car->contact_;
                const btVector3 at = side == 0 ? p.getPositionWorldOnA() : p.getPositionWorldOnB();
                const btVector3 normal = p.m_normalWorldOnB;
                btVector3 v = body ? body->getVelocityInLocalPoint(at - body->getCenterOfMassPosition())
                                   : btVector3(0, 0, 0);
                // Removes the part of the velocity along the normal, leaving the sliding part: (3,
                // -4, 0) on a normal of (0, 1, 0) becomes (3, 0, 0), a speed of 3. The normal's
                // sign does not matter.
                v -= normal * v.dot(normal);
                c.touching = true;
                c.point = to_vec(at);
                c.sliding_speed = std::max(c.sliding_speed, static_cast<float>(v.length()));
                c.impulse = std::max(c.impulse, static_cast<float>(p.getAppliedImpulse()));
            }
        }
    }
}

void BulletWorld::deliver_entries() {
    if (found_.empty()) return;
    // A delivery may hide, show or destroy things, and the next steps may find new entries.
    auto found = std::move(found_);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    found_.clear();
    for (auto& f : found) {
        auto trigger = f.trigger.lock();
        auto entering = f.collider.lock();
        // An earlier delivery in this loop may have destroyed either one; the locks keep both
        // alive through their own delivery.
        if (!trigger || !entering) continue;
        auto& t = static_cast<Collider&>(*trigger);
        auto& c = static_cast<Collider&>(*entering);
        // Hidden or switched off since the step: it takes no part any more.
        if (!t.active_and_enabled() || !c.active_and_enabled()) continue;
        rt_.deliver_trigger_enter(t.object(), c);
    }
}

// The tag must be checked before the cast, since a body's user pointer leads to a BodyEntry
// instead.
const BulletWorld::ColliderEntry* BulletWorld::trigger_entry(const btCollisionObject* o) const {
    if (o->getUserIndex() != kPieceTag) return nullptr;
    const auto* e = static_cast<const ColliderEntry*>(o->getUserPointer());
    return e->trigger ? e : nullptr;
}

}  // namespace qv
