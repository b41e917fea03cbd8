#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/core/scheduler.h"

namespace qv {

class Collider;
class Object;
class Runtime;
class Transform;

// A behaviour attached to an object. The engine calls its hooks:
//   awake        once, when its object is first active in a loaded scene (in a scene being
//                brought up, every awake runs before any start);
//   on_enable / on_disable   when it becomes active and enabled, and stops being so;
//   start        once, before its first update, the first time it is active and enabled;
//   update, late_update      every frame while active and enabled;
//   on_trigger_enter         when a collider enters a trigger volume on its object;
//   on_focus, on_pause       when the app gains or loses focus, is paused or resumed;
//   on_destroy               when it is destroyed (also when its scene is unloaded).
class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;

    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void on_trigger_enter(Collider& other) {}
    virtual void on_focus(bool has_focus) {}
    virtual void on_pause(bool paused) {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

    Object& object() const { return *object_; }
    Transform& transform() const;
    // The runtime of the game this component is part of. It is set when the component first
    // joins a live scene and stays set after it is destroyed, so a late call finds the same run;
    // asking a component that has never been in a running game is a programming error (thrown).
    Runtime& runtime() const;
    bool has_object() const { return object_ != nullptr; }

    bool enabled() const { return enabled_; }
    void set_enabled(bool e);
    bool active_and_enabled() const;

    // Routines end when the object is hidden or destroyed and are not started again when it is
    // shown. Starting one on a hidden object does nothing.
    Scheduler::Id start_routine(Routine routine);
    void stop_routine(Scheduler::Id id);
    void stop_all_routines();
    // A scheduled call runs after `seconds` of scaled time even if the object has been hidden;
    // it is dropped only when the component is destroyed.
    void invoke(double seconds, std::function<void()> fn);
    void cancel_invokes();
    bool is_invoking() const;

    void destroy();  // deferred to the end of the frame

    // The registered type name ("MainMenuHandler"), or the C++ name when unregistered.
    std::string type_name() const;

    // Which per-frame hooks the class overrides, told by add_component and the registry so
    // that the frame walks only components with something to do (most hold only data).
    void home_for_engine(Runtime* rt) {
        if (rt) home_ = rt;
    }
    void frame_hooks_for_engine(bool update, bool late_update) {
        has_update_ = update;
        has_late_update_ = late_update;
    }

private:
    friend class Object;
    friend class Runtime;

    Object* object_ = nullptr;
    Runtime* home_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabled_notified_ = false;  // on_enable ran and on_disable has not
    bool destroy_pending_ = false;
    bool destroyed_ = false;
    bool has_update_ = true;
    bool has_late_update_ = true;
    bool joining_ = false;  // waits to be put in the runtime's frame lists
    // Where it stands in the runtime's update and late update lists (-1: not there), so it
    // leaves them without a search.
    std::int32_t update_slot_ = -1;
    std::int32_t late_update_slot_ = -1;
};

// Whether T (or a base between it and Component) declares update / late_update. When it cannot
// be told (an overloaded name), the answer is yes: a needless call is cheap, a missing one is not.
template <class T>
constexpr bool declares_update() {
    if constexpr (requires { &T::update; })
        return !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    else
        return true;
}
template <class T>
constexpr bool declares_late_update() {
    if constexpr (requires { &T::late_update; })
        return !std::is_same_v<decltype(&T::late_update), void (Component::*)()>;
    else
        return true;
}

template <class T>
using ComponentRef = Ref<T>;

}  // namespace qv
