#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/transform.h"

namespace qv {

class Component;
class Runtime;
class Scene;
template <class T>
constexpr bool declares_update();  // engine/scene/component.h
template <class T>
constexpr bool declares_late_update();

// A scene object: a name, a tag, an active flag, a place in the hierarchy, a transform and
// components. Showing and hiding an object is setting its active flag; it is active in the
// hierarchy only while all its parents are.
class Object : public std::enable_shared_from_this<Object> {
public:
    explicit Object(std::string name = "Object");
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::string name;
    std::string tag = "Untagged";

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    // Showing an object for the first time runs the creation step of its components at once and
    // their start step before their first frame update; hiding ends their routines.
    void set_active(bool active);
    // Sets the flag of an object that is not in a live scene yet (the loader, tests).
    void active_self_for_loader(bool active) { active_self_ = active; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    Object* parent() const { return parent_; }
    const std::vector<std::shared_ptr<Object>>& children() const { return children_; }
    Object* child(std::string_view name) const;
    // Path like "Canvas/PauseMenu", relative to this object.
    Object* find(std::string_view path) const;
    std::string path() const;
    // Moves this object under a new parent (nullptr: to the scene's roots), keeping its world pose.
    void set_parent(Object* new_parent);
    void add_child(std::shared_ptr<Object> child);

    template <class T, class... A>
    T& add_component(A&&... args) {
        auto c = std::make_shared<T>(std::forward<A>(args)...);
        c->frame_hooks_for_engine(declares_update<T>(), declares_late_update<T>());
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    void attach(std::shared_ptr<Component> component);
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* get_component() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    Ref<T> get_component_ref() const {
        for (auto& c : components_)
            if (auto t = std::dynamic_pointer_cast<T>(c)) return Ref<T>(t);
        return {};
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* get_component_in_children() const {
        if (auto* t = get_component<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->get_component_in_children<T>()) return t;
        return nullptr;
    }
    template <class T>
    void get_components_in_children(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->get_components_in_children<T>(out);
    }

    // Deferred to the end of the frame; the object and its children then read as empty through
    // every handle.
    void destroy();
    bool destroy_pending() const { return destroy_pending_; }

    // Keeps the object (moved to the top of the hierarchy) across scene loads.
    void make_persistent();
    bool persistent() const { return persistent_; }

    Runtime* runtime() const { return runtime_; }
    void runtime_for_engine(Runtime* rt);
    Ref<Object> ref() { return Ref<Object>(shared_from_this()); }

    // Calls fn on this object and every descendant, parents first, without copying the lists
    // of children: children fn adds are not visited, and fn must not take any away (destruction
    // waits for the end of the frame; a hook that may move objects walks a list made first).
    template <class F>
    void walk(F&& fn) {
        fn(*this);
        for (std::size_t i = 0, n = children_.size(); i < n && i < children_.size(); ++i)
            children_[i]->walk(fn);
    }

private:
    friend class Runtime;
    friend class Scene;

    void refresh_active(bool parent_active);

    std::vector<std::shared_ptr<Component>> components_;
    std::vector<std::shared_ptr<Object>> children_;
    Transform transform_;
    Object* parent_ = nullptr;
    Runtime* runtime_ = nullptr;  // set while the object is in a live scene
    // Where this object last was in its list of roots, so the runtime finds it without a search.
    std::size_t root_slot_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool destroy_pending_ = false;
    bool persistent_ = false;
};

// Shows or hides the object a scene reference names; does nothing when it is gone, like every
// call through an empty handle.
inline void show(const Ref<Object>& o, bool active) {
    if (Object* obj = o.get()) obj->set_active(active);
}
// The same for every object of a scene list.
inline void show_all(const std::vector<Ref<Object>>& list, bool active) {
    for (const auto& o : list) show(o, active);
}

}  // namespace qv
