#include "apps/sim/sim_runner.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <glm/geometric.hpp>

#include "apps/sim/scene_query.h"
#include "engine/physics/collider.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui.h"

namespace qv::sim {

namespace {

std::string as_json_string(const std::string& s) {
    return nlohmann::json(s).dump();
}

// A script's view of a stored value: its type and its text, for messages.
struct StoredPref {
    enum class Type { Absent, Int, Float, String } type = Type::Absent;
    int i = 0;
    float f = 0;
    std::string s;
    std::string describe() const {
        switch (type) {
            case Type::Absent:
                return "absent";
            case Type::Int:
                return "int " + std::to_string(i);
            case Type::Float:
                return "float " + nlohmann::json(f).dump();
            case Type::String:
                return "string " + as_json_string(s);
        }
        return "?";
    }
};

// The store reads a key of another type as absent, so two different defaults tell the type.
StoredPref read_pref(const Preferences& p, const std::string& key) {
    StoredPref out;
    if (!p.has_key(key)) return out;
    if (p.get_int(key, 0) == p.get_int(key, 1)) {
        out.type = StoredPref::Type::Int;
        out.i = p.get_int(key);
    } else if (p.get_float(key, 0.f) == p.get_float(key, 1.f)) {
        out.type = StoredPref::Type::Float;
        out.f = p.get_float(key);
    } else {
        out.type = StoredPref::Type::String;
        out.s = p.get_string(key);
    }
    return out;
}

}  // namespace

SimRunner::SimRunner(SimOptions options, Script script, TraceWriter& trace)
    : options_(std::move(options)), script_(std::move(script)), trace_(trace) {
    main_thread_ = std::this_thread::get_id();
}

SimRunner::~SimRunner() {
    if (app_) {
        unhook();
        app_.reset();
    }
}

// ------------------------------------------------------------------------------- the app

void SimRunner::boot() {
    app_ = std::make_unique<app::GameApp>(options_.app);
    Runtime& r = rt();
    r.trace_sink = [this](const nlohmann::json& line) { trace_.write(line); };
    Runtime* raw = &r;
    log_sink_ = r.log().add_sink([this, raw](LogLevel level, std::string_view text) {
        if (std::this_thread::get_id() == main_thread_) {
            raw->trace("log", {{"level", level == LogLevel::Error ? "error" : "info"},
                               {"text", std::string(text)}});
        } else {
            std::lock_guard lock(off_thread_mutex_);
            off_thread_lines_.emplace_back(level, std::string(text));
        }
    });
    events_from_ = events_seen_ = 0;
    in_event_group_ = false;
    last_touch_ = {0, 0};
    app_->start();
}

void SimRunner::unhook() {
    drain_off_thread_lines();
    rt().log().remove_sink(log_sink_);
    rt().trace_sink = nullptr;
}

// An app that quit ends in order; any other ends as a killed process does.
void SimRunner::end_run() {
    if (!app_) return;
    if (rt().quit_requested())
        app_->runtime().shutdown();
    else
        app_->abandon();
    unhook();
    app_.reset();
}

void SimRunner::drain_off_thread_lines() {
    std::vector<std::pair<LogLevel, std::string>> lines;
    {
        std::lock_guard lock(off_thread_mutex_);
        lines.swap(off_thread_lines_);
    }
    for (auto& [level, text] : lines)
        rt().trace("log", {{"level", level == LogLevel::Error ? "error" : "info"}, {"text", text}});
}

void SimRunner::step() {
    rt().frame(options_.dt);
    drain_off_thread_lines();
}

void SimRunner::advance(double seconds) {
    double until = rt().clock().unscaled_time() + seconds - Clock::kEpsilon;
    while (rt().clock().unscaled_time() < until && !rt().quit_requested()) step();
}

// ------------------------------------------------------------------------------- the script

SimRunner::Status SimRunner::run() {
    try {
        boot();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvane-sim: %s\n", e.what());
        if (app_) unhook();
        app_.reset();
        return kError;
    }
    Status status = kPassed;
    try {
        for (const ScriptLine& l : script_.lines()) {
            if (l.verb != "expect event" && l.verb != "expect no-event") in_event_group_ = false;
            execute(l);
        }
    } catch (const ScriptError&) {
        status = kError;  // already reported with its line
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvane-sim: %s\n", e.what());
        status = kError;
    }
    if (status != kError && failures_ > 0) status = kFailed;
    std::string summary =
        script_.file() + ": " + std::to_string(expectations_) +
        (expectations_ == 1 ? " expectation, " : " expectations, ") +
        (failures_ == 0 ? std::string("all held") : std::to_string(failures_) + " failed");
    if (status == kError) summary += "; stopped by a script error";
    end_run();
    if (trace_.format() == TraceWriter::Format::Readable)
        trace_.note(summary);
    else if (status != kPassed)
        std::fprintf(stderr, "%s\n", summary.c_str());
    return status;
}

void SimRunner::require_running(const ScriptLine& l) {
    if (rt().quit_requested()) error(l, "the app has quit; `restart` starts it again");
}

void SimRunner::execute(const ScriptLine& l) {
    const std::string& v = l.verb;
    try {
        if (v == "wait") {
            advance(*token_number(l.args[0]));
        } else if (v == "frames") {
            long long n = *token_integer(l.args[0]);
            for (long long i = 0; i < n && !rt().quit_requested(); ++i) step();
        } else if (v == "call") {
            require_running(l);
            act_call(l);
        } else if (v == "tap") {
            require_running(l);
            act_tap(l);
        } else if (v == "enter") {
            require_running(l);
            act_enter(l);
        } else if (v == "focus") {
            require_running(l);
            rt().set_focus(l.arg(0) == "on");
        } else if (v == "pause") {
            require_running(l);
            rt().set_paused(l.arg(0) == "on");
        } else if (v == "touch") {
            require_running(l);
            act_touch(l);
        } else if (v == "axis") {
            require_running(l);
            float value = static_cast<float>(*token_number(l.args[1]));
            // Mouse movements are one-frame axes; the others hold until set again.
            if (l.arg(0).starts_with("Mouse "))
                rt().input().add_frame_axis(l.arg(0), value);
            else
                rt().input().set_axis(l.arg(0), value);
        } else if (v == "mouse") {
            require_running(l);
            rt().input().set_mouse_button(static_cast<int>(*token_integer(l.args[0])),
                                          l.arg(1) == "down");
        } else if (v == "pref") {
            require_running(l);
            act_pref(l);
        } else if (v == "restart") {
            rt().trace("restart", {{"line", l.number}});
            end_run();
            boot();
        } else if (v == "drive") {
            require_running(l);
            hold_axes({{"Vertical", static_cast<float>(*token_number(l.args[0]))},
                       {"Horizontal", static_cast<float>(*token_number(l.args[1]))}},
                      *token_number(l.args[2]));
        } else if (v == "brake") {
            require_running(l);
            hold_axes({{"Brake", 1.f}}, *token_number(l.args[0]));
        } else if (v == "set") {
            require_running(l);
            act_set(l);
        } else if (v == "close-ad") {
            require_running(l);
            ++expectations_;  // an ad that is not up fails the line like an expectation
            if (!app_->services().close_full_screen_ad()) fail(l, "no full-screen ad is up");
        } else if (v == "claim") {
            require_running(l);
            ++expectations_;
            std::string err;
            if (!app_->services().claim(static_cast<int>(*token_integer(l.args[0])), err))
                fail(l, err.empty() ? "the claim was refused" : err);
        } else if (v.starts_with("expect ")) {
            check(l);
        } else {
            error(l, "unknown action '" + v + "'");
        }
    } catch (const QueryError& e) {
        error(l, e.what());
    } catch (const app::AppError& e) {
        error(l, e.what());
    }
}

void SimRunner::hold_axes(const std::vector<std::pair<std::string, float>>& axes, double seconds) {
    for (auto& [name, value] : axes) rt().input().set_axis(name, value);
    advance(seconds);
    for (auto& [name, value] : axes) rt().input().set_axis(name, 0.f);
}

// ------------------------------------------------------------------------------- actions

void SimRunner::act_call(const ScriptLine& l) {
    SceneQuery query(rt());
    SceneQuery::Target t = query.target(l.arg(0));
    const std::string& op_name = l.arg(1);
    bool has_arg = l.args.size() > 2;

    if (!t.type) {  // the object itself, as a scene binding names it
        if (op_name == "SetActive") {
            auto b = has_arg ? token_bool(l.args[2]) : std::nullopt;
            if (!b) error(l, "GameObject.SetActive takes true or false");
            t.object->set_active(*b);
        } else if (op_name == "Destroy") {
            if (has_arg) error(l, "GameObject.Destroy takes no argument");
            t.object->destroy();
        } else {
            error(l, "GameObject has no operation '" + op_name + "' (SetActive, Destroy)");
        }
        return;
    }

    const OpInfo* op = t.type->find_op(op_name);
    if (!op) {
        std::string known;
        for (auto& o : t.type->ops) known += (known.empty() ? "" : ", ") + o.name;
        error(l, t.type->name + " has no public operation '" + op_name + "'" +
                     (known.empty() ? std::string(" (it has none)") : " (it has " + known + ")"));
    }
    std::string takes = t.type->name + "." + op->name + " takes ";
    OpArg arg;
    if (op->kind == ArgKind::None) {
        if (has_arg) error(l, takes + "no argument");
    } else {
        if (!has_arg) error(l, takes + arg_kind_name(op->kind));
        const Token& a = l.args[2];
        switch (op->kind) {
            case ArgKind::Int: {
                auto n = token_integer(a);
                if (!n || *n < std::numeric_limits<int>::min() ||
                    *n > std::numeric_limits<int>::max())
                    error(l, takes + "a whole number, not '" + a.text + "'");
                arg = static_cast<int>(*n);
                break;
            }
            case ArgKind::Float: {
                auto n = token_number(a);
                if (!n) error(l, takes + "a number, not '" + a.text + "'");
                arg = static_cast<float>(*n);
                break;
            }
            case ArgKind::Bool: {
                auto b = token_bool(a);
                if (!b) error(l, takes + "true or false, not '" + a.text + "'");
                arg = *b;
                break;
            }
            case ArgKind::String:
                arg = a.text;  // a bare word is that string, a number as written
                break;
            case ArgKind::Object:
                arg = query.require_object(a.text).ref();
                break;
            case ArgKind::None:
                break;
        }
    }
    Component& c = *t.component;
    rt().guarded(c, op->name.c_str(), [&] { op->call(c, arg); });
}

void SimRunner::act_tap(const ScriptLine& l) {
    Object& o = SceneQuery(rt()).require_object(l.arg(0));
    Button* b = o.get_component<Button>();
    if (!b) error(l, "object '" + o.path() + "' has no Button");
    if (b->click()) return;
    // A click that the button does not take is no error: the player tapped a dead button.
    std::string why = !o.active_in_hierarchy() ? "hidden"
                      : !b->enabled()          ? "disabled"
                                               : "not interactable";
    rt().trace("tap", {{"object", o.name}, {"refused", why}, {"line", l.number}});
}

void SimRunner::act_enter(const ScriptLine& l) {
    SceneQuery query(rt());
    Object* trigger = query.target(l.arg(0)).object;
    Object& entering = l.args.size() > 1 ? query.require_object(l.arg(1)) : query.tagged("Player");
    Collider* collider = entering.get_component<Collider>();
    if (!collider) error(l, "object '" + entering.path() + "' has no collider");
    rt().deliver_trigger_enter(*trigger, *collider);
}

void SimRunner::act_touch(const ScriptLine& l) {
    TouchPhase phase{};
    parse_touch_phase(l.arg(0), phase);
    Vec2 at{static_cast<float>(*token_number(l.args[1])),
            static_cast<float>(*token_number(l.args[2]))};
    Touch t;
    t.finger_id = 0;
    t.phase = phase;
    t.position = at;
    t.delta = phase == TouchPhase::Began ? Vec2{0, 0} : at - last_touch_;
    last_touch_ = at;
    rt().input().set_touch(t);
}

void SimRunner::act_pref(const ScriptLine& l) {
    Preferences& p = rt().prefs();
    const std::string& key = l.arg(1);
    const Token& value = l.args[2];
    if (l.arg(0) == "int")
        p.set_int(key, static_cast<int>(*token_integer(value)));
    else if (l.arg(0) == "float")
        p.set_float(key, std::strtof(value.text.c_str(), nullptr));
    else
        p.set_string(key, value.text);
}

void SimRunner::act_set(const ScriptLine& l) {
    const std::string& name = l.arg(0);
    const std::string& value = l.arg(1);
    if (name == "network") {
        if (value != "on" && value != "off") error(l, "set network takes on or off");
        rt().set_network_reachable(value == "on");
        rt().trace("network", {{"reachable", value == "on"}});
        return;
    }
    std::string err;
    if (!app_->services().set(name, value, err)) error(l, err);
}

// ------------------------------------------------------------------------------- expectations

void SimRunner::check(const ScriptLine& l) {
    ++expectations_;
    const std::string what = l.verb.substr(7);
    SceneQuery query(rt());
    auto object_or_fail = [&](const std::string& name) -> Object* {
        SceneQuery::Found f = query.object(name);
        if (f.ambiguous) error(l, f.problem);
        if (!f.object) fail(l, f.problem);
        return f.object;
    };

    if (what == "active" || what == "inactive") {
        Object* o = object_or_fail(l.arg(0));
        if (!o) return;
        bool want = what == "active";
        if (o->active_in_hierarchy() != want)
            fail(l, "'" + o->path() + "' is " + (want ? "inactive" : "active") +
                        (want && o->active_self() ? " (a parent is hidden)" : ""));
    } else if (what == "text") {
        Object* o = object_or_fail(l.arg(0));
        if (!o) return;
        Text* t = o->get_component<Text>();
        if (!t) error(l, "object '" + o->path() + "' has no Text");
        if (t->text != l.arg(1)) fail(l, "the text is " + as_json_string(t->text));
    } else if (what == "interactable") {
        Object* o = object_or_fail(l.arg(0));
        if (!o) return;
        Button* b = o->get_component<Button>();
        if (!b) error(l, "object '" + o->path() + "' has no Button");
        bool want = l.arg(1) == "true";
        if (b->interactable != want)
            fail(l,
                 std::string("the button is ") + (b->interactable ? "" : "not ") + "interactable");
    } else if (what == "pref") {
        check_pref(l);
    } else if (what == "scene") {
        if (rt().active_scene_name() != l.arg(0))
            fail(l, "the scene is " + as_json_string(rt().active_scene_name()));
    } else if (what == "timescale") {
        double want = *token_number(l.args[0]);
        if (std::fabs(rt().time_scale() - want) > 1e-9)
            fail(l, "the time scale is " + nlohmann::json(rt().time_scale()).dump());
    } else if (what == "log") {
        if (!rt().log().contains(l.arg(0)))
            fail(l, "no log line contains " + as_json_string(l.arg(0)));
    } else if (what == "near") {
        Object* o = object_or_fail(l.arg(0));
        if (!o) return;
        Vec3 want{static_cast<float>(*token_number(l.args[1])),
                  static_cast<float>(*token_number(l.args[2])),
                  static_cast<float>(*token_number(l.args[3]))};
        Vec3 at = o->transform().position();
        float off = glm::length(at - want);
        if (!(off <= *token_number(l.args[4]))) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "'%s' is at (%.3f, %.3f, %.3f), %.3f away",
                          o->path().c_str(), at.x, at.y, at.z, off);
            fail(l, buf);
        }
    } else if (what == "event") {
        check_event(l, true);
    } else if (what == "no-event") {
        check_event(l, false);
    } else if (what == "ad") {
        bool shown = l.arg(0) == "banner" ? app_->services().banner_shown()
                                          : app_->services().rectangle_shown();
        bool want = l.arg(1) == "shown";
        if (shown != want) fail(l, "the " + l.arg(0) + " is " + (shown ? "shown" : "hidden"));
    } else if (what == "notification") {
        if (app_->services().pending_notifications(l.arg(0)).empty())
            fail(l, "no notification titled " + as_json_string(l.arg(0)) + " is pending");
    } else {
        error(l, "unknown expectation '" + what + "'");
    }
}

void SimRunner::check_pref(const ScriptLine& l) {
    const std::string& key = l.arg(0);
    const Token& want = l.args[1];
    StoredPref got = read_pref(rt().prefs(), key);
    if (!want.quoted && want.text == "absent") {
        if (got.type != StoredPref::Type::Absent) fail(l, "stored: " + got.describe());
        return;
    }
    bool same = false;
    switch (got.type) {
        case StoredPref::Type::Absent:
            break;
        case StoredPref::Type::Int:
            same = token_integer(want) == static_cast<long long>(got.i);
            break;
        case StoredPref::Type::Float:
            if (auto n = token_number(want)) same = static_cast<float>(*n) == got.f;
            break;
        case StoredPref::Type::String:
            same = want.text == got.s;
            break;
    }
    if (!same) fail(l, "stored: " + got.describe());
}

void SimRunner::check_event(const ScriptLine& l, bool wanted) {
    const auto& events = app_->services().analytics_events();
    if (!in_event_group_) events_from_ = events_seen_;
    in_event_group_ = true;
    events_seen_ = events.size();
    bool found = false;
    for (std::size_t i = events_from_; i < events.size(); ++i)
        if (events[i].name == l.arg(0)) found = true;
    if (found == wanted) return;
    std::string seen;
    for (std::size_t i = events_from_; i < events.size(); ++i)
        seen += (seen.empty() ? "" : ", ") + events[i].name;
    if (wanted)
        fail(l, "no event " + as_json_string(l.arg(0)) + " since the previous event check" +
                    (seen.empty() ? std::string(" (none at all)") : " (saw " + seen + ")"));
    else
        fail(l, "event " + as_json_string(l.arg(0)) + " was logged since the previous event check");
}

// ------------------------------------------------------------------------------- reporting

void SimRunner::report(std::string_view kind, const ScriptLine& l, const std::string& message) {
    std::string where = script_.file() + ":" + std::to_string(l.number);
    nlohmann::json fields = {
        {"line", l.number}, {"where", where}, {"action", l.source}, {"message", message}};
    if (app_ && rt().trace_sink)
        rt().trace(kind, fields);
    else {
        nlohmann::json line = {{"frame", 0}, {"t", 0.0}, {"kind", kind}};
        line.update(fields);
        trace_.write(line);
    }
    // Failures must be seen even when the trace goes to a file.
    if (trace_.format() == TraceWriter::Format::JsonLines)
        std::fprintf(stderr, "%s: %s: %s\n", where.c_str(),
                     kind == "expect" ? "expectation failed" : "error",
                     (l.source + ": " + message).c_str());
}

void SimRunner::fail(const ScriptLine& l, const std::string& message) {
    ++failures_;
    report("expect", l, message);
}

void SimRunner::error(const ScriptLine& l, const std::string& message) {
    report("error", l, message);
    throw ScriptError(script_.file(), l.number, message);
}

}  // namespace qv::sim
