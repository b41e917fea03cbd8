/*
 * Keeps the object tree consistent while objects are shown, moved, given components or destroyed.
 * A parent owns its children through shared pointers, while the links back to parent and runtime
 * are plain pointers that must be rewritten whenever the tree changes. Each object caches whether
 * it is active in the hierarchy, and that cache is refreshed down the subtree before the runtime
 * hears of a change. With no runtime set, these calls record state without notifying anyone.
 */
#include "engine/scene/object.h"

#include <algorithm>
#include <sstream>

#include "engine/scene/component.h"
#include "engine/scene/runtime.h"

namespace qv {

Object::Object(std::string n) : name(std::move(n)), transform_(*this) {}

// Components and children are shared and may outlive this object, so their links back to it are
// cleared rather than left dangling.
Object::~Object() {
    for (auto& c : components_) c->object_ = nullptr;
    for (auto& ch : children_) {
        ch->parent_ = nullptr;
        ch->transform_.parent_changed();
    }
}

void Object::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    bool parent_active = parent_ ? parent_->active_in_hierarchy_ : true;
    if (!runtime_) return;
    bool was = active_in_hierarchy_;
    bool now = parent_active && active_self_;
    // Under a hidden parent both values are false: the object's own flag has changed, but there is
    // nothing to announce.
    if (was == now) return;
    refresh_active(parent_active);
    if (now)
        runtime_->on_activated(*this);
    else
        runtime_->on_deactivated(*this);
}

void Object::refresh_active(bool parent_active) {
    active_in_hierarchy_ = parent_active && active_self_;
    for (auto& ch : children_) ch->refresh_active(active_in_hierarchy_);
}

Object* Object::child(std::string_view n) const {
    for (auto& ch : children_)
        if (ch->name == n) return ch.get();
    return nullptr;
}

Object* Object::find(std::string_view path) const {
    const Object* at = this;
    std::size_t start = 0;
    // For "Canvas/PauseMenu" the first pass takes "Canvas" and sets start to 7, the second takes
    // the rest and stops. The bound is inclusive, so an empty path or a trailing slash looks for a
    // child with an empty name.
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        auto part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                       : slash - start);
        at = at->child(part);
        if (!at) return nullptr;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return const_cast<Object*>(at);
}

std::string Object::path() const {
    return parent_ ? parent_->path() + "/" + name : name;
}

void Object::runtime_for_engine(Runtime* rt) {
    runtime_ = rt;
    for (auto& c : components_) c->home_for_engine(rt);
}

void Object::add_child(std::shared_ptr<Object> child) {
    child->parent_ = this;
    child->transform_.parent_changed();
    // The whole subtree gets the runtime before on_moved is called.
    child->walk([this](Object& x) { x.runtime_for_engine(runtime_); });
    Object& added = *child;
    children_.push_back(std::move(child));
    if (runtime_) runtime_->on_moved(added);
}

void Object::set_parent(Object* new_parent) {
    if (new_parent == parent_) return;
    Vec3 pos = transform_.position();
    Quat rot = transform_.rotation();
    // The list erased from below may hold the last other reference, so this one keeps the object
    // alive until it is placed again.
    std::shared_ptr<Object> self = shared_from_this();
    if (parent_) {
        std::erase_if(parent_->children_, [this](auto& c) { return c.get() == this; });
    } else if (persistent_ && runtime_) {
        // A kept root put under another object lives and dies with that object from now on;
        // left in the kept list it would outlive a parent that goes with its scene.
        runtime_->drop_persistent(*this);
    } else if (runtime_ && runtime_->active_scene()) {
        std::erase_if(runtime_->active_scene()->roots(), [this](auto& c) { return c.get() == this; });
    }
    parent_ = nullptr;
    transform_.parent_changed();
    if (new_parent) {
        new_parent->add_child(self);
    } else if (runtime_ && runtime_->active_scene()) {
        runtime_->active_scene()->add_root(self);
    }
    transform_.set_position(pos);
    transform_.set_rotation(rot);
    if (runtime_) {
        bool was = active_in_hierarchy_;
        // add_child does not touch the cached active state, so it is recomputed here from the new
        // parent; a root counts as having an active one.
        refresh_active(parent_ ? parent_->active_in_hierarchy_ : true);
        if (!was && active_in_hierarchy_) runtime_->on_activated(*this);
        if (was && !active_in_hierarchy_) runtime_->on_deactivated(*this);
        runtime_->on_moved(*this);
    }
}

void Object::attach(std::shared_ptr<Component> component) {
    component->object_ = this;
    component->home_for_engine(runtime_);
    // Copied, not moved, because the component is still used on the next line.
    components_.push_back(component);
    if (runtime_ && active_in_hierarchy_) runtime_->on_component_enabled(*component);
}

void Object::destroy() {
    if (destroy_pending_) return;
    destroy_pending_ = true;
    if (runtime_) runtime_->request_destroy(*this);
}

void Object::make_persistent() {
    if (runtime_)
        runtime_->adopt_persistent(*this);
    else
        persistent_ = true;
}

}  // namespace qv
