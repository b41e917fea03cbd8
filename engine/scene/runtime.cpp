#include "engine/scene/runtime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/prefs/preferences.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime_options.h"
#include "engine/scene/scene_loader.h"

namespace qv {

namespace {
// The objects of a subtree, parents first, held: for the walks that run hooks, which may move
// objects about while the walk goes on.
std::vector<std::shared_ptr<Object>> subtree(Object& o) {
    std::vector<std::shared_ptr<Object>> out;
    o.walk([&](Object& x) { out.push_back(x.shared_from_this()); });
    return out;
}
}  // namespace

Runtime::Runtime() : Runtime(RuntimeOptions{}) {}

Runtime::Runtime(RuntimeOptions options)
    : options_(std::make_unique<RuntimeOptions>(std::move(options))), random_(options_->seed), scheduler_(clock_, log_) {
    loader_ = std::make_unique<SceneLoader>(options_->content_dir, assets_);
    if (!options_->scene_cache_dir.empty()) loader_->use_cache(options_->scene_cache_dir);
    if (!options_->content_dir.empty()) {
        auto assets_file = options_->content_dir / "assets.json";
        if (std::filesystem::exists(assets_file)) assets_.load(assets_file);
    }
    // settings.json names it "package_identifier" (see platform/README.md); a value of the
    // wrong type keeps the default rather than ending the run.
    if (auto app = options_->settings.find("app");
        app != options_->settings.end() && app->is_object())
        if (auto id = app->find("package_identifier"); id != app->end() && id->is_string())
            app_identifier_ = id->get<std::string>();
}

Runtime::~Runtime() {
    shutdown();
    // After an abandoned run the objects are still up and the world still points at their
    // bodies: it goes first, while they are alive.
    world_.reset();
    physics_ = nullptr;
    join_loads();
    async_loads_.clear();
    // Handles and registries of the run go before the objects they might name.
    state_.clear();
}

// ---------------------------------------------------------------------------------- the frame

void Runtime::frame(double unscaled_delta) {
    held_ = hold && hold();
    clock_.step(unscaled_delta, held_);

    // 1. Input is already in place; callbacks from other threads and due service timers.
    main_queue_.drain();
    run_unscaled_timers();
    if (held_) {
        // Behind the ad nothing of the game moves; what a callback destroyed or loaded waits
        // for the first frame the game runs again.
        input_.end_frame();
        return;
    }

    // 2. Physics, whose trigger entries are delivered from inside step().
    if (world_ && clock_.delta_time_exact() > 0) world_->step(clock_.delta_time_exact());

    // 3. Start steps, then updates in scene order.
    run_starts();
    update_lists();
    in_update_ = true;
    // The lists are not copied: destruction is deferred to step 5, so every pointer stays valid
    // for the whole walk (one that leaves empties its slot); components added or shown
    // meanwhile wait for the next frame.
    // enabled_notified_ means "active in the hierarchy and enabled" and sits beside the other
    // flags in the component's first cache line, so the walk never has to visit the objects.
    for (std::size_t i = 0, n = update_list_.size(); i < n; ++i) {
        Component* c = update_list_[i];
        // Components lie scattered on the heap; asking a few ahead keeps the memory busy.
        if (i + 8 < n) __builtin_prefetch(update_list_[i + 8]);
        if (c && c->started_ & c->enabled_notified_ & !c->destroyed_)
            guarded(*c, "update", [c] { c->update(); });
    }
    for (std::size_t i = 0, n = late_update_list_.size(); i < n; ++i) {
        Component* c = late_update_list_[i];
        if (i + 8 < n) __builtin_prefetch(late_update_list_[i + 8]);
        if (c && c->started_ & c->enabled_notified_ & !c->destroyed_)
            guarded(*c, "late_update", [c] { c->late_update(); });
    }
    in_update_ = false;

    // 4. Routines and scheduled calls.
    scheduler_.run_due();

    // 5. End of frame.
    process_destruction();
    process_scene_switch();
    process_destruction();
    input_.end_frame();
}

// Quit is looked at between frames only: the frame in which it is requested runs to its end.
void Runtime::run_frames(int count, double delta) {
    for (int i = 0; i < count && !quit_requested_; ++i) frame(delta);
}

void Runtime::run_for(double seconds, double delta) {
    double target = clock_.real_time() + seconds - Clock::kEpsilon;
    while (clock_.real_time() < target && !quit_requested_) frame(delta);
}

void Runtime::after_unscaled(double seconds, std::function<void()> fn) {
    unscaled_timers_.push_back({clock_.unscaled_time() + seconds, timer_seq_++, std::move(fn)});
}

void Runtime::after_real(double seconds, std::function<void()> fn) {
    unscaled_timers_.push_back({clock_.real_time() + seconds, timer_seq_++, std::move(fn), true});
}

void Runtime::run_unscaled_timers() {
    if (unscaled_timers_.empty()) return;
    const double now = clock_.unscaled_time() + Clock::kEpsilon;
    const double real_now = clock_.real_time() + Clock::kEpsilon;
    std::vector<UnscaledTimer> due;
    std::erase_if(unscaled_timers_, [&](UnscaledTimer& t) {
        if (t.due > (t.real ? real_now : now)) return false;
        due.push_back(std::move(t));
        return true;
    });
    std::sort(due.begin(), due.end(), [](auto& a, auto& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& t : due) t.fn();
}

// --------------------------------------------------------------------------- lifecycle hooks

void Runtime::awake_and_enable(Component& c) {
    if (c.destroyed_ || c.destroy_pending_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        guarded(c, "awake", [&] { c.awake(); });
    }
    if (!c.active_and_enabled()) return;
    if (!c.enabled_notified_) {
        c.enabled_notified_ = true;
        join_lists(c);
        note_live(c, true);
        guarded(c, "on_enable", [&] { c.on_enable(); });
    }
    if (!c.started_ && c.active_and_enabled()) pending_start_.push_back(c.weak_from_this());
}

// Goes from parent to children, working on copies of both lists because hooks may add to them. A
// child created by one of these hooks may be visited a second time, which the component flags make
// harmless.
void Runtime::bring_up(Object& o) {
    if (!o.active_in_hierarchy()) return;
    auto comps = o.components();
    for (auto& c : comps) {
        // A hook of an earlier component may have hidden the object; the rest then wait until it
        // is shown again.
        if (!o.active_in_hierarchy()) return;
        awake_and_enable(*c);
    }
    auto kids = o.children();
    for (auto& ch : kids) bring_up(*ch);
}

void Runtime::on_activated(Object& o) { bring_up(o); }

void Runtime::on_deactivated(Object& o) {
    for (auto& x : subtree(o)) {
        auto comps = x->components();
        for (auto& c : comps) {
            scheduler_.stop_routines_of(c.get());
            if (c->enabled_notified_) {
                c->enabled_notified_ = false;
                leave_lists(*c);
                note_live(*c, false);
                guarded(*c, "on_disable", [&] { c->on_disable(); });
            }
        }
    }
}

void Runtime::on_component_enabled(Component& c) { awake_and_enable(c); }

void Runtime::on_component_disabled(Component& c) {
    if (c.enabled_notified_) {
        c.enabled_notified_ = false;
        leave_lists(c);
        note_live(c, false);
        guarded(c, "on_disable", [&] { c.on_disable(); });
    }
}

void Runtime::on_moved(Object& o) {
    if (rebuild_lists_) return;
    o.walk([this](Object& x) {
        for (auto& c : x.components())
            if (c->update_slot_ >= 0 || c->late_update_slot_ >= 0) {
                leave_lists(*c);
                join_lists(*c);
            }
    });
}

void Runtime::run_starts() {
    // A start step may show objects or add components whose own start must still run before
    // their first update, so go round until nothing is pending.
    for (int round = 0; round < 64 && !pending_start_.empty(); ++round) {
        // Taking the whole batch out lets the start hooks add to pending_start_ while this loop
        // runs; what they add is handled in the next round. Whatever remains after 64 rounds waits
        // for the next frame.
        auto batch = std::move(pending_start_);
        pending_start_.clear();
        for (auto& w : batch) {
            auto c = w.lock();
            // A component skipped for being hidden or disabled leaves the queue; awake_and_enable
            // queues it again when it comes back.
            if (!c || c->started_ || !c->active_and_enabled() || c->destroy_pending_) continue;
            c->started_ = true;
            guarded(*c, "start", [&] { c->start(); });
        }
    }
}

std::vector<Object*> Runtime::roots() const {
    std::vector<Object*> out;
    out.reserve(persistent_.size() + (scene_ ? scene_->roots().size() : 0));
    // Slots can be null between release_root and close_root_gaps, so both lists are filtered here
    // and callers never see a gap.
    for (auto& p : persistent_)
        if (p) out.push_back(p.get());
    if (scene_)
        for (auto& r : scene_->roots())
            if (r) out.push_back(r.get());
    return out;
}

// ------------------------------------------------------------------------------ destruction

void Runtime::request_destroy(Object& o) { destroy_objects_.push_back(o.weak_from_this()); }

// Asking twice is harmless, as for objects: by the second time the pointer has expired or
// process_destruction finds the component already detached.
void Runtime::request_destroy(Component& c) { destroy_components_.push_back(c.weak_from_this()); }

void Runtime::destroy_component_now(Component& c) {
    if (c.destroyed_) return;
    scheduler_.forget(&c);
    if (c.enabled_notified_) {
        c.enabled_notified_ = false;
        leave_lists(c);
        note_live(c, false);
        guarded(c, "on_disable", [&] { c.on_disable(); });
    }
    if (c.awoken_) guarded(c, "on_destroy", [&] { c.on_destroy(); });
    c.destroyed_ = true;
}

void Runtime::destroy_now(Object& o) {
    auto keep = o.shared_from_this();
    for (auto& x : subtree(o)) {
        x->destroy_pending_ = true;
        auto comps = x->components();
        for (auto& c : comps) destroy_component_now(*c);
    }
    if (Object* p = o.parent()) {
        std::erase_if(p->children_, [&](auto& c) { return c.get() == &o; });
        o.parent_ = nullptr;
        o.transform_.parent_changed();
    } else {
        // A root's slot is emptied, not erased, so that taking down many roots (a scene
        // unload) stays linear; the gaps close at the end of the destruction step.
        bool released = o.persistent_ && release_root(persistent_, o);
        if (!released && scene_) released = release_root(scene_->roots(), o);
        if (!released && !o.persistent_) release_root(persistent_, o);
    }
    o.walk([](Object& x) { x.runtime_for_engine(nullptr); });
    o.walk([](Object& x) { x.active_in_hierarchy_ = false; });
}

// root_slot_ is a hint that is checked before use. With roots A, B, C in slots 0, 1, 2, releasing
// A leaves [null, B, C], so B is still found at 1 without a search.
bool Runtime::release_root(std::vector<std::shared_ptr<Object>>& list, Object& o) {
    std::size_t at = o.root_slot_;
    if (at >= list.size() || list[at].get() != &o) {
        // The hint is stale (the list was built or reordered elsewhere): renew every hint.
        at = list.size();
        // One full pass renews the hints of the whole list, so the next releases from it find
        // their slot directly.
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i]) continue;
            list[i]->root_slot_ = i;
            if (list[i].get() == &o) at = i;
        }
        if (at == list.size()) return false;
    }
    list[at].reset();
    root_gaps_ = true;
    return true;
}

void Runtime::close_root_gaps() {
    if (!root_gaps_) return;
    root_gaps_ = false;
    auto close = [](std::vector<std::shared_ptr<Object>>& list) {
        // Closing the gaps moves the remaining roots, so their hints are renewed along with it:
        // [null, B, C] becomes [B, C] with hints 0 and 1.
        std::erase(list, nullptr);
        for (std::size_t i = 0; i < list.size(); ++i) list[i]->root_slot_ = i;
    };
    close(persistent_);
    if (scene_) close(scene_->roots());
}

void Runtime::process_destruction() {
    for (int round = 0; round < 64; ++round) {
        if (destroy_objects_.empty() && destroy_components_.empty()) break;
        auto objects = std::move(destroy_objects_);
        destroy_objects_.clear();
        auto comps = std::move(destroy_components_);
        destroy_components_.clear();
        for (auto& w : comps) {
            auto c = w.lock();
            if (!c || !c->object_) continue;
            destroy_component_now(*c);
            auto& list = c->object_->components_;
            std::erase_if(list, [&](auto& x) { return x == c; });
            c->object_ = nullptr;
        }
        for (auto& w : objects)
            if (auto o = w.lock(); o && o->runtime_ == this) destroy_now(*o);
    }
    close_root_gaps();
}

void Runtime::adopt_persistent(Object& o) {
    if (o.persistent_) return;
    auto keep = o.shared_from_this();
    if (o.parent()) o.set_parent(nullptr);
    if (scene_) std::erase_if(scene_->roots(), [&](auto& c) { return c.get() == &o; });
    o.persistent_ = true;
    persistent_.push_back(keep);
    on_moved(o);
}

void Runtime::drop_persistent(Object& o) {
    std::erase_if(persistent_, [&](auto& c) { return c.get() == &o; });
    o.persistent_ = false;
}

// ---------------------------------------------------------------------------- app lifecycle

void Runtime::broadcast(const std::function<void(Component&)>& fn) {
    // Gathered first, with shared ownership, so that hooks can reshape the tree without disturbing
    // the walk. Disabled components are included if they are awake and their object is active.
    std::vector<std::shared_ptr<Component>> all;
    for (Object* r : roots())
        r->walk([&](Object& o) {
            if (!o.active_in_hierarchy()) return;
            for (auto& c : o.components())
                if (c->awoken_ && !c->destroyed_) all.push_back(c);
        });
    for (auto& c : all) fn(*c);
}

void Runtime::set_focus(bool has_focus) {
    if (focus_ == has_focus) return;
    focus_ = has_focus;
    trace("focus", {{"focus", has_focus}});
    broadcast([&](Component& c) { guarded(c, "on_focus", [&] { c.on_focus(has_focus); }); });
}

// Only records the state and tells the components; frame() doesn't consult it, so the caller
// decides whether frames go on.
void Runtime::set_paused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    trace("pause", {{"paused", paused}});
    broadcast([&](Component& c) { guarded(c, "on_pause", [&] { c.on_pause(paused); }); });
    // The app may be killed any time while in the background: make what was flushed durable.
    if (paused && prefs_) {
        // Comes after the broadcast, so that what on_pause hooks store is written too.
        prefs_->flush();
        prefs_->wait_idle();
    }
}

// Only raises a flag that run_frames and run_for check; nothing is destroyed until shutdown().
void Runtime::quit() {
    if (quit_requested_) return;
    quit_requested_ = true;
    trace("quit");
}

void Runtime::shutdown() {
    if (shut_down_) return;
    // Set before any hook runs, so that a hook calling shutdown() returns at once.
    shut_down_ = true;
    join_loads();
    auto persistent = persistent_;
    for (auto& p : persistent)
        if (p && p->runtime_ == this) destroy_now(*p);
    unload_scene();
    // Serves requests made by the hooks above. Preferences are flushed after it, so values stored
    // in on_destroy still reach the file.
    process_destruction();
    if (prefs_) {
        prefs_->flush();
        prefs_->wait_idle();
    }
}

void Runtime::abandon() {
    if (shut_down_) return;
    // Also turns the destructor's call to shutdown() into a no-op, which is what keeps the hooks
    // from running later.
    shut_down_ = true;
    join_loads();
    // Writes already handed to the writer finish (the disk does not care that the process
    // died); nothing else runs: no destruction hooks, no final flush.
    if (prefs_) prefs_->wait_idle();
}

// ------------------------------------------------------------------------------- the rest

Preferences& Runtime::prefs() {
    // Created on first use, so set_prefs can still supply another store beforehand without a
    // folder being made.
    if (!prefs_) {
        std::filesystem::path dir = options_->data_dir;
        if (dir.empty()) {
            // Without a data folder the preferences, and the player's progress with them, last
            // this run only; that is said once, with the folder, so a lost progress is explained.
            char tmpl[] = "/tmp/quorvane-prefs-XXXXXX";
            // mkdtemp fills in the X characters in place and returns the same buffer, or null on
            // failure, in which case /tmp itself is used.
            char* made = mkdtemp(tmpl);
            dir = made ? made : "/tmp";
            std::string line = "preferences: no data folder given; kept in " + dir.string() +
                               " for this run only";
            if (made) {
                log_.info(line);
            } else {
                line += " (a folder of their own could not be made: " +
                        std::string(std::strerror(errno)) + ")";
                log_.error(line);
            }
            trace("prefs", {{"temporary_folder", dir.string()}});
        }
        std::filesystem::create_directories(dir);
        prefs_ = std::make_unique<Preferences>(dir / "prefs.json", log_);
        prefs_->on_flush = [this](std::uint64_t n) { trace("prefs", {{"flush", n}}); };
    }
    return *prefs_;
}

// Keeps an on_flush callback the caller has already set. Passing null drops the store, and the
// next prefs() call makes a new one.
void Runtime::set_prefs(std::unique_ptr<Preferences> prefs) {
    prefs_ = std::move(prefs);
    if (prefs_ && !prefs_->on_flush)
        prefs_->on_flush = [this](std::uint64_t n) { trace("prefs", {{"flush", n}}); };
}

void Runtime::deliver_trigger(Object& trigger, Collider& entering, const Object& by) {
    if (!trigger.active_in_hierarchy() || trigger.destroy_pending()) return;
    trace("trigger", {{"trigger", trigger.name}, {"collider", by.name}});
    auto comps = trigger.components();
    for (auto& c : comps) {
        if (!c->awoken_ || c->destroyed_ || !trigger.active_in_hierarchy()) continue;
        guarded(*c, "on_trigger_enter", [&] { c->on_trigger_enter(entering); });
    }
}

void Runtime::set_quality_level(int level) {
    // With the three default names, levels 0 to 2 are accepted; others are ignored and the current
    // level stays.
    if (level < 0 || level >= static_cast<int>(quality_names_.size())) return;
    quality_level_ = level;
    trace("quality", {{"level", level}, {"name", quality_names_[level]}});
}

bool Runtime::open_url(const std::string& url) {
    bool scheme_ok = url.starts_with("https://") || url.starts_with("http://") ||
                     url.starts_with("market://");
    bool clean = std::none_of(url.begin(), url.end(), [](unsigned char ch) {
        return ch < 0x21 || ch == 0x7f || ch == '"' || ch == '\'' || ch == '`' || ch == '\\';
    });
    if (!scheme_ok || !clean) {
        log_.error("refused to open a link that is not a plain web or store address");
        return false;
    }
    trace("url", {{"url", url}});
    // Without a handler the link is only traced, and the call still returns true.
    if (url_handler) url_handler(url);
    return true;
}

const nlohmann::json& Runtime::settings() const {
    return options_->settings;
}

void Runtime::trace(std::string_view kind) {
    trace(kind, nlohmann::json::object());
}

void Runtime::trace(std::string_view kind, nlohmann::json fields) {
    if (!trace_sink) return;
    nlohmann::json line = {{"frame", clock_.frame()}, {"t", clock_.real_time()},
                           {"kind", kind}};
    if (fields.is_object())
        for (auto& [k, v] : fields.items()) line[k] = v;
    trace_sink(line);
}

}  // namespace qv
