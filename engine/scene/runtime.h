#pragma once

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/random.h"
#include "engine/core/scheduler.h"
#include "engine/input/input.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"  // Runtime::guarded uses it in its body
#include "engine/scene/scene.h"
#include "engine/scene/stepped_world.h"

namespace qv {

class Collider;
class Component;
class PhysicsSystem;
class Preferences;
class SceneLoader;

// A background scene load. The scene is read and built on a worker thread while the current
// scene goes on; the switch happens on the main thread at the end of the first frame at which
// the build is done and activation is allowed.
class AsyncLoad {
public:
    ~AsyncLoad();
    const std::string& scene_name() const { return scene_name_; }
    // 0 to 0.9 while building, 0.9 once built and held, 1 once switched.
    float progress() const { return progress_.load(); }
    bool is_done() const { return switched_.load(); }
    bool failed() const { return failed_.load(); }
    std::string error() const;
    void allow_activation(bool allow) { allow_activation_ = allow; }
    bool activation_allowed() const { return allow_activation_.load(); }
    bool built() const { return built_.load(); }

    // A scene held back for a set wait (a loading panel of fixed length) tells its loading bar
    // about that wait, so that the bar fills over the time the player actually waits rather than
    // over a build that is over in a moment. Main thread only; times are the clock's scaled time.
    void expect_wait(double from, double seconds) {
        wait_from_ = from;
        wait_seconds_ = seconds;
    }
    // 0 to 1: the smaller of the build's part and the part of the expected wait gone by `now`.
    float shown_progress(double now) const {
        float f = std::min(1.f, progress() / 0.9f);
        if (wait_seconds_ > 0)
            f = std::min(
                f, static_cast<float>(std::clamp((now - wait_from_) / wait_seconds_, 0.0, 1.0)));
        return f;
    }

private:
    friend class Runtime;
    double wait_from_ = 0;
    double wait_seconds_ = 0;
    std::string scene_name_;
    int build_index_ = -1;
    std::atomic<float> progress_{0};
    std::atomic<bool> built_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> switched_{false};
    std::atomic<bool> allow_activation_{true};
    mutable std::mutex mutex_;
    std::string error_;
    std::unique_ptr<Scene> scene_;
    std::thread worker_;
};

// What plays sound: the window's mixer, or nothing headless (the models still keep their state).
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void play(const void* source, const AudioClip& clip, float volume, bool loop) = 0;
    virtual void play_one_shot(const AudioClip& clip, float volume) = 0;
    virtual void stop(const void* source) = 0;
    virtual void set_volume(const void* source, float volume) = 0;
    // The playing speed of the source's sound: 2 an octave up, 0.5 one down.
    virtual void set_pitch(const void* /*source*/, float /*pitch*/) {}
};

// A message for the player from the engine or the app (a scene that could not be loaded, saved
// progress set aside): the window shows it on screen for a while; headless it is traced.
struct Notice {
    std::string text;
    double at = 0;  // the clock's real time
};

// What a runtime is made with: engine/scene/runtime_options.h, included where one is made, so
// that code which only uses a runtime does not read the JSON library.
struct RuntimeOptions;

// The engine's one runtime object: the clock, the scenes, the frame loop and the models of
// everything else the game touches. See docs/architecture.md for the frame order.
//
// A component reads the clock, the log, the random source, the input and the preferences; finds,
// makes and loads through the scene section; looks services up (`service<T>`); keeps what lasts a
// run in `state<T>` and `instance<T>`; and tells the player (`notify`) or the trace. The apps
// drive the frame, the app lifecycle and the physics, and give the runtime its models (audio,
// quality, links, the network). The frame and the scene switches are in runtime.cpp and
// runtime_scenes.cpp.
class Runtime {
public:
    Runtime();
    explicit Runtime(RuntimeOptions options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // --- the frame -------------------------------------------------------------------------
    // One frame of `unscaled_delta` seconds:
    //   1. input and queued main-thread callbacks (and due service timers);
    //   2. fixed physics steps and the trigger entries they found;
    //   3. pending start steps, then frame updates and late updates in scene order;
    //   4. routines and scheduled calls that are due;
    //   5. end of frame: destruction, then a pending scene switch.
    // A held frame runs step 1 only (see `hold`).
    void frame(double unscaled_delta);
    void run_frames(int count, double delta = 1.0 / 60.0);
    // Frames until `seconds` of real time have passed.
    void run_for(double seconds, double delta = 1.0 / 60.0);

    // Whether the game is held, asked at the start of every frame. While something covers the
    // app as another app's screen would (a full-screen ad, a service's prompt), the game holds
    // as a phone holds an app behind another screen: its clocks, physics, updates, routines and
    // scheduled calls stand still and go on from where they stood when it is uncovered. The
    // services go on (their callbacks and real-time timers: how an ad ends). No focus or pause
    // hook runs for it; it is not a trip to the background.
    std::function<bool()> hold;
    bool held() const { return held_; }

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    double time_scale() const { return clock_.time_scale(); }
    void set_time_scale(double s) { clock_.set_time_scale(s); }
    Log& log() { return log_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    Scheduler& scheduler() { return scheduler_; }
    MainThreadQueue& main_queue() { return main_queue_; }
    AssetLibrary& assets() { return assets_; }
    const RuntimeOptions& options() const { return *options_; }
    const nlohmann::json& settings() const;

    // A timer on the game's unscaled time, run in step 1; it stands still while the game is held.
    void after_unscaled(double seconds, std::function<void()> fn);
    // A timer on real time, run in step 1 even while the game is held: the service stand-ins'
    // latency, and how long a full-screen ad stays up.
    void after_real(double seconds, std::function<void()> fn);

    // --- preferences -------------------------------------------------------------------------
    Preferences& prefs();
    void set_prefs(std::unique_ptr<Preferences> prefs);

    // --- scenes ------------------------------------------------------------------------------
    void set_build_list(std::vector<std::string> scene_names);
    // Reads content_dir/build.json: {"scenes": ["First", "Second", ...]}.
    void load_build_list();
    // The scene names of content_dir/build.json, each a plain file name; throws SceneError.
    static std::vector<std::string> read_build_list(const std::filesystem::path& content_dir);
    const std::vector<std::string>& build_list() const { return build_list_; }
    int build_index_of(const std::string& name) const;

    // Replace the current scene at the end of the frame.
    void load_scene(const std::string& name);
    void load_scene(int build_index);
    // Every background load is held until its switch is allowed, whatever loads were started
    // after it; loads allowed together switch in the order they were started, one a frame.
    std::shared_ptr<AsyncLoad> load_scene_async(const std::string& name);
    // Brings a scene up at once (tests, and the first scene of a run).
    void enter_scene(std::unique_ptr<Scene> scene);
    Scene* active_scene() const { return scene_.get(); }
    // The newest background load not yet switched or failed (the window draws its progress).
    std::shared_ptr<const AsyncLoad> background_load() const;
    std::size_t held_loads() const { return async_loads_.size(); }
    // Scene loads that failed in this run. A failed load after start goes back to the scene it
    // was leaving (or to options().fallback_scene when that was the scene reloading itself) and
    // tells the player; a run asked to succeed ends with a failure.
    int scene_load_failures() const { return scene_load_failures_; }
    std::string active_scene_name() const { return scene_ ? scene_->name() : std::string(); }
    int active_scene_index() const { return scene_ ? scene_->build_index() : -1; }
    std::filesystem::path scene_file(const std::string& name) const;
    SceneLoader& loader() { return *loader_; }
    // Called on the worker thread just before a background build; tests use it to slow a load.
    std::function<void(const std::string& scene)> before_background_build;

    // Creates an object in the live scene (or persistent set), active and awake at once.
    Object& create_object(std::string name, Object* parent = nullptr);
    // Builds a prefab (content_dir/prefabs/NAME.json) into the live scene.
    Object& instantiate(const std::string& prefab, Object* parent = nullptr);

    // Root objects: persistent ones first, then the scene's.
    std::vector<Object*> roots() const;
    // By path from a root ("Canvas/PauseMenu") or by name, unique among loaded objects.
    // Returns nullptr when absent; `ambiguous` tells whether several objects had the name.
    Object* find_object(std::string_view path_or_name, bool* ambiguous = nullptr) const;
    // Calls fn on every active and enabled component of class T, from a list kept as components
    // come and go, for the per-frame users that would otherwise search the tree every frame
    // (the main camera, the driven car). In no set order (scene_order tells two apart); fn must
    // not show, hide, enable or disable anything.
    template <class T, class F>
    void for_each_live(F&& fn) {
        for (Component* c : live_list(typeid(T), [](Component& c) {
                 return dynamic_cast<T*>(&c) != nullptr;
             }))
            fn(*static_cast<T*>(c));
    }
    // Whether a comes before b in scene order (persistent roots, then the scene's; parents
    // before children; an object's components in their order).
    bool scene_order(const Component& a, const Component& b) const;

    template <class T>
    std::vector<T*> find_components() const {
        std::vector<T*> out;
        for (Object* r : roots()) r->get_components_in_children<T>(out);
        return out;
    }

    // --- app lifecycle -----------------------------------------------------------------------
    void set_focus(bool has_focus);
    void set_paused(bool paused);
    bool paused() const { return paused_; }
    bool has_focus() const { return focus_; }
    void quit();
    bool quit_requested() const { return quit_requested_; }
    // Destroys every object (running their destruction hooks) and finishes the preference write.
    void shutdown();
    // Ends the run as a killed process would: no hooks, no flush; what the writer was already
    // writing still lands. The simulator's `restart` uses it.
    void abandon();

    // --- physics -----------------------------------------------------------------------------
    PhysicsSystem* physics() const { return physics_; }
    // Takes a PhysicsSystem (or a class of one): converted where its type is known, so that the
    // runtime steps it as a SteppedWorld and includes nothing of the physics layer above.
    template <class World>
    void set_physics(std::unique_ptr<World> world) {
        physics_ = world.get();
        world_ = std::move(world);
    }
    // Calls the trigger-entry hook of every component on the trigger's object. A template for
    // the same reason as set_physics: the collider's type is known where it is called.
    template <class C>
    void deliver_trigger_enter(Object& trigger, C& entering) {
        deliver_trigger(trigger, entering, entering.object());
    }

    // --- the models of the device and the platform --------------------------------------------
    int quality_level() const { return quality_level_; }
    void set_quality_level(int level);
    const std::vector<std::string>& quality_names() const { return quality_names_; }
    // Opens a web or store link. Only http, https and market links are passed on, and never
    // through a shell; the window's handler opens them, headless they are recorded.
    bool open_url(const std::string& url);
    std::function<void(const std::string&)> url_handler;
    const std::string& app_identifier() const { return app_identifier_; }
    void set_app_identifier(std::string id) { app_identifier_ = std::move(id); }
    bool network_reachable() const { return network_reachable_.load(); }
    void set_network_reachable(bool on) { network_reachable_ = on; }
    AudioSink* audio() const { return audio_; }
    void set_audio(AudioSink* sink) { audio_ = sink; }

    // --- services: the platform registers its interfaces, the game looks them up --------------
    template <class T>
    void provide(T* service) {
        services_[typeid(T)] = service;
    }
    template <class T>
    T* service() const {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // --- messages for the player ---------------------------------------------------------------
    void notify(std::string text);
    const std::vector<Notice>& notices() const { return notices_; }

    // --- state of the run -------------------------------------------------------------------------
    // What the game keeps for one run beyond its scenes (a registry, a published `instance`):
    // owned here, made empty on first use, gone with the runtime, so a new run starts clean.
    template <class T>
    T& state() {
        auto& slot = state_[typeid(T)];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }
    // The handle a class publishes as its static `instance`, one per run.
    template <class T>
    Ref<T>& instance() {
        return state<Published<T>>().ref;
    }

    // --- trace ---------------------------------------------------------------------------------
    // One event of the run: {"frame": n, "t": real seconds, "kind": kind, ...fields}.
    void trace(std::string_view kind);
    void trace(std::string_view kind, nlohmann::json fields);
    std::function<void(const nlohmann::json&)> trace_sink;

    // Runs a hook, logging what it throws instead of ending the run.
    template <class F>
    void guarded(Component& c, const char* hook, F&& fn);

private:
    // What objects and components tell the runtime as they change; nothing else calls these.
    friend class Object;
    friend class Component;
    void on_activated(Object& o);
    void on_deactivated(Object& o);
    void on_component_enabled(Component& c);
    void on_component_disabled(Component& c);
    // An object moved in the hierarchy (a new parent, made persistent): its components take
    // their new places in the frame's lists.
    void on_moved(Object& o);
    void request_destroy(Object& o);
    void request_destroy(Component& c);
    void adopt_persistent(Object& o);
    void drop_persistent(Object& o);

    template <class T>
    struct Published {
        Ref<T> ref;
    };
    struct PendingSwitch {
        bool by_index = false;
        std::string name;
        int index = -1;
    };

    void bring_up(Object& o);
    // Puts an object built off-line into the live scene (under `parent`), awake if shown.
    Object& adopt_live(std::shared_ptr<Object> o, Object* parent);
    void awake_and_enable(Component& c);
    void run_starts();
    // The frame's update lists are kept as components come and go: one that starts to be
    // active and enabled waits in `joining_` and is put in its scene-order place at step 3; one
    // that stops leaves its slot empty at once, and the gaps close at step 3 too. A scene
    // coming up, or many joining at once, builds the lists afresh from the tree.
    void join_lists(Component& c);
    void leave_lists(Component& c);
    void update_lists();
    void rebuild_lists();
    struct LiveList {
        bool (*match)(Component&);
        std::vector<Component*> items;
    };
    const std::vector<Component*>& live_list(std::type_index type, bool (*match)(Component&));
    // A component starts (true) or stops being active and enabled.
    void note_live(Component& c, bool live);
    void process_destruction();
    void destroy_now(Object& o);
    // Empties a root's slot in `list` without moving the others; false if it is not there.
    bool release_root(std::vector<std::shared_ptr<Object>>& list, Object& o);
    // Drops the emptied slots in one pass (end of the destruction step).
    void close_root_gaps();
    void destroy_component_now(Component& c);
    void process_scene_switch();
    void switch_to(std::unique_ptr<Scene> scene);
    void scene_load_failed(const std::string& scene, const std::string& error);
    void join_loads();
    void unload_scene();
    void run_unscaled_timers();
    void broadcast(const std::function<void(Component&)>& fn);
    // deliver_trigger_enter, `by` the entering collider's object.
    void deliver_trigger(Object& trigger, Collider& entering, const Object& by);

    std::unique_ptr<RuntimeOptions> options_;
    Clock clock_;
    Log log_;
    Random random_;
    Input input_;
    MainThreadQueue main_queue_;
    Scheduler scheduler_;
    AssetLibrary assets_;
    std::unique_ptr<SceneLoader> loader_;
    std::unique_ptr<Preferences> prefs_;
    std::unique_ptr<SteppedWorld> world_;
    PhysicsSystem* physics_ = nullptr;  // world_, as the physics layer sees it
    AudioSink* audio_ = nullptr;

    std::vector<std::string> build_list_;
    std::unique_ptr<Scene> scene_;
    std::vector<std::shared_ptr<Object>> persistent_;
    std::unique_ptr<PendingSwitch> pending_switch_;
    std::vector<std::shared_ptr<AsyncLoad>> async_loads_;  // in the order they were started
    int scene_load_failures_ = 0;
    bool falling_back_ = false;
    std::vector<Notice> notices_;
    std::map<std::type_index, std::shared_ptr<void>> state_;

    std::vector<Component*> update_list_;       // may hold empty slots until step 3
    std::vector<Component*> late_update_list_;
    std::vector<std::weak_ptr<Component>> joining_;
    std::map<std::type_index, LiveList> live_;
    bool list_gaps_ = false;
    bool rebuild_lists_ = true;
    std::vector<std::weak_ptr<Component>> pending_start_;
    std::vector<std::weak_ptr<Object>> destroy_objects_;
    std::vector<std::weak_ptr<Component>> destroy_components_;
    bool in_update_ = false;
    bool root_gaps_ = false;

    struct UnscaledTimer {
        double due;
        std::uint64_t seq;
        std::function<void()> fn;
        bool real = false;  // on the real time rather than the game's unscaled time
    };
    std::vector<UnscaledTimer> unscaled_timers_;
    std::uint64_t timer_seq_ = 0;

    std::map<std::type_index, void*> services_;
    std::vector<std::string> quality_names_{"Low", "Medium", "High"};
    int quality_level_ = 2;
    std::string app_identifier_ = "com.example.quorvane";
    std::atomic<bool> network_reachable_{true};
    bool paused_ = false;
    bool held_ = false;
    bool focus_ = true;
    bool quit_requested_ = false;
    bool shut_down_ = false;
};

template <class F>
void Runtime::guarded(Component& c, const char* hook, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log_.error(c.type_name() + "." + hook + " failed: " + e.what());
    }
}

}  // namespace qv
