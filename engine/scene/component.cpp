/*
 * Connects a component to its object, the runtime and the scheduler. Routines and delayed calls
 * are registered with the component as owner, which is how they can be cancelled together.
 * Enabling and destroying are reported to the object's runtime, while scheduler calls go through
 * home_, which runtime() checks.
 */
#include "engine/scene/component.h"

#include <stdexcept>
#include <typeinfo>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"

namespace qv {

Transform& Component::transform() const { return object_->transform(); }

Runtime& Component::runtime() const {
    if (home_) return *home_;
    throw std::logic_error(type_name() + ": not part of a running game");
}

void Component::set_enabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // On a hidden object, or one outside a running game, only the flag changes and no hook is
    // reported.
    if (!object_ || !object_->runtime() || !object_->active_in_hierarchy()) return;
    if (e)
        object_->runtime()->on_component_enabled(*this);
    else
        object_->runtime()->on_component_disabled(*this);
}

bool Component::active_and_enabled() const {
    return enabled_ && object_ && object_->active_in_hierarchy() && !destroyed_;
}

Scheduler::Id Component::start_routine(Routine routine) {
    // 0 stands for no routine, and stop_routine ignores it, so callers can pass the result on
    // unchecked.
    if (!object_ || !object_->active_in_hierarchy() || destroyed_) return 0;
    return runtime().scheduler().start(this, std::move(routine));
}

void Component::stop_routine(Scheduler::Id id) {
    if (id) runtime().scheduler().stop(id);
}

void Component::stop_all_routines() { runtime().scheduler().stop_routines_of(this); }

void Component::invoke(double seconds, std::function<void()> fn) {
    if (destroyed_) return;
    runtime().scheduler().schedule(this, seconds, std::move(fn));
}

void Component::cancel_invokes() { runtime().scheduler().cancel_calls_of(this); }

bool Component::is_invoking() const { return runtime().scheduler().has_calls_of(this); }

void Component::destroy() {
    // Repeated calls make one request. destroyed_ is not set here, so the component stays usable
    // until the runtime carries the request out.
    if (destroy_pending_) return;
    destroy_pending_ = true;
    if (object_ && object_->runtime()) object_->runtime()->request_destroy(*this);
}

std::string Component::type_name() const {
    if (const TypeInfo* info = Registry::get().find(std::type_index(typeid(*this))))
        return info->name;
    return typeid(*this).name();
}

}  // namespace qv
