/*
 * Plays a parsed script against a running game, with step() called once a frame. A step runs lines
 * until one takes time (`frames`, a wait, a held input or a drive to an object), and frames_left_,
 * until_ and drive_to_ carry that over to the next steps. execute() sends a line to its action or,
 * for `expect`, to check(). A failed expectation goes through fail(), which counts and reports it
 * while the script goes on; a script, query or app error stops the script, lets go of held inputs
 * and is reported. Consecutive event checks share one stretch of the analytics list.
 */
#include "apps/common/script_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "apps/common/game_app.h"
#include "apps/common/scene_query.h"
#include "apps/common/screen_layout.h"
#include "engine/physics/collider.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui.h"

namespace qv::app {

namespace {

// A script's view of a stored value: its type and its text, for messages.
struct StoredPref {
    // Says which of the fields below holds the value; the others keep their defaults.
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
                // JSON numbers are doubles, so the float is shown with the digits it really has: a
                // stored 0.1 reads 0.10000000149011612.
                return "float " + nlohmann::json(f).dump();
            case Type::String:
                return "string " + json_quoted(s);
        }
        return "?";
    }
};

// The store reads a key of another type as absent, so two different defaults tell the type.
StoredPref read_pref(const Preferences& p, const std::string& key) {
    StoredPref out;
    // Has to come first: a missing key also returns whatever default it is given, and would end up
    // as a string below.
    if (!p.has_key(key)) return out;
    // A stored int 7 gives 7 for both defaults, so the two reads agree. A stored float 1.5 gives 0
    // and 1 here, and then agrees with itself in the float test. What passes neither test is taken
    // for a string.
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

ScriptRunner::ScriptRunner(const Script& script, ScriptApp app, ScriptHost& host)
    : script_(script), app_(app), host_(host) {}

// Having read the last line is not enough: a script that ends in `wait 5` is done only when that
// wait has run out. A stopped script is done whatever is still pending.
bool ScriptRunner::done() const {
    return stopped_ ||
           (next_ >= script_.lines().size() && !until_ && frames_left_ == 0 && !drive_to_);
}

// Sets the axes of a `drive` or `brake` back to 0 and lifts a `hold` at the pixel where it was
// pressed. Both records are cleared, so a second call does nothing.
void ScriptRunner::let_go() {
    if (held_axes_.empty() && !held_pixel_) return;
    Runtime& rt = host_.game_app().runtime();
    for (const auto& axis : held_axes_) rt.input().set_axis(axis, 0.f);
    held_axes_.clear();
    if (held_pixel_) host_.release(held_pixel_->x, held_pixel_->y);
    held_pixel_.reset();
}

void ScriptRunner::step() {
    auto quit = [&] { return host_.game_app().runtime().quit_requested(); };
    // `frames 3` sets the counter and ends its step; the next two steps bring it to 2 and 1 and
    // return, and the third reaches 0 and goes on to the next line. If the app has quit, the rest
    // of the count is dropped so that a later `restart` can be reached.
    if (frames_left_ > 0) {
        // This step follows the first of the frames the line asked for.
        if (quit())
            frames_left_ = 0;
        else if (--frames_left_ > 0)
            return;
    }
    for (;;) {
        // While this returns true the drive is still going on and the next line has to wait.
        if (drive_to_ && steer_drive_to()) return;
        if (until_) {
            // A quit ends the wait early, for the same reason as with the frames above.
            if (host_.game_app().runtime().clock().real_time() < *until_ && !quit()) return;
            until_.reset();
            // Must happen before the next line runs: an `axis` line that follows a `drive` in this
            // same step would otherwise have its value set back to 0.
            let_go();
        }
        // This is also where the step ends after a `frames` line, whereas a `wait` ends it at the
        // until_ test on the next turn of the loop. `frames 0` passes straight through to the next
        // line.
        if (frames_left_ > 0 || stopped_ || next_ >= script_.lines().size()) return;
        // Advanced before the line runs, so a line that throws is not run again.
        const ScriptLine& l = script_.lines()[next_++];
        if (!Script::plays(app_, l)) continue;
        // Another kind of line closes the group of event checks. Lines this app skips have already
        // left the loop and do not.
        if (l.verb != "expect event" && l.verb != "expect no-event") in_event_group_ = false;
        std::optional<std::string> error;
        try {
            execute(l);
        } catch (const ScriptError& e) {
            // The bare message, without the file and line of what(), because the line itself is
            // handed to report().
            error = e.message();
        } catch (const QueryError& e) {
            error = e.what();
        } catch (const AppError& e) {
            error = e.what();
        }
        if (error) {
            // From here done() is true and later steps read no further line. Inputs are let go
            // before the report, so a stopped script leaves no axis or pixel held.
            stopped_ = true;
            drive_to_.reset();
            let_go();
            host_.report("error", l, *error);
            return;
        }
    }
}

namespace {

// Being noreturn, it lets callers use a value straight after the test that rejects it, as
// act_call() does with its optionals.
[[noreturn]] void error(const Script& s, const ScriptLine& l, const std::string& message) {
    throw ScriptError(s.file(), l.number, message);
}

}  // namespace

void ScriptRunner::execute(const ScriptLine& l) {
    const std::string& v = l.verb;
    GameApp& game = host_.game_app();
    Runtime& rt = game.runtime();
    if (v == "wait") {
        // The small allowance keeps a clock whose summed frame times land just short of the
        // deadline from costing one more frame.
        until_ = rt.clock().real_time() + l.number_arg(0) - Clock::kEpsilon;
        return;
    }
    if (v == "frames") {
        frames_left_ = *token_integer(l.args[0]);
        return;
    }
    // Waits, expectations and `restart` are handled ahead of the quit test below, so they still
    // work once the app has quit; other actions are an error then.
    if (v.starts_with("expect ")) {
        check(l);
        return;
    }
    if (v == "restart") {
        host_.restart(l);
        // Positions in the event list and the last touch belong to the run that ended. Back at 0,
        // the next event check reads the list from its start. `game` and `rt` were fetched before
        // the restart, so the branch returns without using them again.
        events_from_ = events_seen_ = 0;
        in_event_group_ = false;
        last_touch_ = {0, 0};
        return;
    }
    if (rt.quit_requested()) error(script_, l, "the app has quit; `restart` starts it again");
    if (v == "call") {
        act_call(l);
    } else if (v == "tap") {
        act_tap(l);
    } else if (v == "enter") {
        act_enter(l);
    } else if (v == "focus") {
        rt.set_focus(l.arg(0) == "on");
    } else if (v == "pause") {
        rt.set_paused(l.arg(0) == "on");
    } else if (v == "touch") {
        act_touch(l);
    } else if (v == "axis") {
        // Mouse movements are one-frame axes; the others hold until set again.
        if (l.arg(0).starts_with("Mouse "))
            rt.input().add_frame_axis(l.arg(0), l.float_arg(1));
        else
            rt.input().set_axis(l.arg(0), l.float_arg(1));
    } else if (v == "mouse") {
        // The parser limits the button to kMaxFrames, so the cast to int keeps its value.
        rt.input().set_mouse_button(static_cast<int>(*token_integer(l.args[0])),
                                    l.arg(1) == "down");
    } else if (v == "pref") {
        act_pref(l);
    } else if (v == "drive") {
        hold_axes(l, {{"Vertical", l.float_arg(0)}, {"Horizontal", l.float_arg(1)}});
    } else if (v == "brake") {
        hold_axes(l, {{"Brake", 1.f}});
    } else if (v == "drive-to") {
        start_drive_to(l);
    } else if (v == "set") {
        act_set(l);
    } else if (v == "close-ad") {
        ++expectations_;  // an ad that is not up fails the line like an expectation
        if (!game.services().close_full_screen_ad()) fail(l, "no full-screen ad is up");
    } else if (v == "claim") {
        // A refused claim is a failed expectation, so the script goes on to its next line.
        ++expectations_;
        std::string err;
        if (!game.services().claim(static_cast<int>(*token_integer(l.args[0])), err))
            fail(l, err.empty() ? "the claim was refused" : err);
    } else if (v == "back") {
        host_.back();
    } else if (v == "click") {
        // Press and release fall in the same step, with no frame between them; `hold` is the verb
        // that lets frames pass.
        host_.press(l.float_arg(0), l.float_arg(1));
        host_.release(l.float_arg(0), l.float_arg(1));
    } else if (v == "hold") {
        // The pixel is remembered so that let_go() can release it when the time is up or the
        // script stops.
        held_pixel_ = Vec2{l.float_arg(0), l.float_arg(1)};
        host_.press(held_pixel_->x, held_pixel_->y);
        until_ = rt.clock().real_time() + l.number_arg(2) - Clock::kEpsilon;
    } else {
        // Reached by a verb that has an entry in the table but no branch here.
        error(script_, l, "unknown action '" + v + "'");
    }
}

void ScriptRunner::hold_axes(const ScriptLine& l,
                             std::vector<std::pair<std::string, float>> axes) {
    Runtime& rt = host_.game_app().runtime();
    // The names are recorded for let_go(), which zeroes them at the deadline set below. `drive 1
    // 0.5 2` holds Vertical at 1 and Horizontal at 0.5 for 2 seconds.
    for (auto& [name, value] : axes) {
        rt.input().set_axis(name, value);
        held_axes_.push_back(name);
    }
    until_ = rt.clock().real_time() + l.number_arg(l.args.size() - 1) - Clock::kEpsilon;
}

// ------------------------------------------------------------------------------- actions

void ScriptRunner::act_call(const ScriptLine& l) {
    Runtime& rt = host_.game_app().runtime();
    SceneQuery query(rt);
    SceneQuery::Target t = query.target(l.arg(0));
    const std::string& op_name = l.arg(1);
    bool has_arg = l.args.size() > 2;

    if (!t.type) {  // the object itself, as a scene binding names it
        if (op_name == "SetActive") {
            // A missing argument and one that is not a bare true or false both leave this empty
            // and share one error.
            auto b = has_arg ? token_bool(l.args[2]) : std::nullopt;
            if (!b) error(script_, l, "GameObject.SetActive takes true or false");
            t.object->set_active(*b);
        } else if (op_name == "Destroy") {
            if (has_arg) error(script_, l, "GameObject.Destroy takes no argument");
            t.object->destroy();
        } else {
            error(script_, l, "GameObject has no operation '" + op_name + "' (SetActive, Destroy)");
        }
        return;
    }

    const OpInfo* op = t.type->find_op(op_name);
    // The operations that do exist are listed in the error, so a misspelt name can be corrected
    // from the message alone.
    if (!op) {
        std::string known;
        for (auto& o : t.type->ops) known += (known.empty() ? "" : ", ") + o.name;
        error(script_, l,
              t.type->name + " has no public operation '" + op_name + "'" +
                  (known.empty() ? std::string(" (it has none)") : " (it has " + known + ")"));
    }
    std::string takes = t.type->name + "." + op->name + " takes ";
    OpArg arg;
    if (op->kind == ArgKind::None) {
        if (has_arg) error(script_, l, takes + "no argument");
    } else {
        if (!has_arg) error(script_, l, takes + arg_kind_name(op->kind));
        const Token& a = l.args[2];
        // The parser accepts any token as ARG because the type is known only once the operation is
        // found, so the text is converted and range-checked here, before the casts.
        switch (op->kind) {
            case ArgKind::Int: {
                auto n = token_integer(a);
                if (!n || *n < std::numeric_limits<int>::min() ||
                    *n > std::numeric_limits<int>::max())
                    error(script_, l, takes + "a whole number, not '" + a.text + "'");
                arg = static_cast<int>(*n);
                break;
            }
            case ArgKind::Float: {
                auto n = token_number(a);
                if (!n || std::fabs(*n) > std::numeric_limits<float>::max())
                    error(script_, l, takes + "a number, not '" + a.text + "'");
                arg = static_cast<float>(*n);
                break;
            }
            case ArgKind::Bool: {
                auto b = token_bool(a);
                if (!b) error(script_, l, takes + "true or false, not '" + a.text + "'");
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
    rt.guarded(c, op->name.c_str(), [&] { op->call(c, arg); });
}

void ScriptRunner::act_tap(const ScriptLine& l) {
    // There are four outcomes: no Button is an error and stops the script, a dead button is only
    // traced, a covered one is a failed expectation, and otherwise the button is clicked.
    Runtime& rt = host_.game_app().runtime();
    Object& o = SceneQuery(rt).require_object(l.arg(0));
    Button* b = o.get_component<Button>();
    if (!b) error(script_, l, "object '" + o.path() + "' has no Button");
    // A tap on a dead button is no error: the player tapped it and nothing happened.
    if (!o.active_in_hierarchy() || !b->enabled() || !b->interactable) {
        // The first reason that applies is given, so a button that is both hidden and disabled is
        // traced as hidden.
        std::string why = !o.active_in_hierarchy() ? "hidden"
                          : !b->enabled()          ? "disabled"
                                                   : "not interactable";
        rt.trace("tap", {{"object", o.name}, {"refused", why}, {"line", l.number}});
        return;
    }
    // A live button a player cannot reach is the script's fault: what lies on top (a dialog or
    // an ad, a panel or its shade, the screen's edge) takes the finger, as in the window.
    const auto& services = host_.game_app().services();
    // A modal is named as the cover whatever the layout says; reach() is asked only when there is
    // none. An empty `why` means nothing is in the way.
    const std::string modal = modal_name(services);
    const std::string why =
        !modal.empty()
            ? "under " + modal
            : ScreenLayout::from_settings(rt).reach(rt, services, host_.screen_size(), *b).cover;
    if (!why.empty()) {
        rt.trace("tap", {{"object", o.name}, {"refused", why}, {"line", l.number}});
        // Only a blocked tap is counted, so that its failure has an expectation to stand against;
        // a tap that lands adds nothing to either count.
        ++expectations_;
        fail(l, "'" + o.path() + "' cannot be tapped: " + why);
        return;
    }
    b->click();
}

void ScriptRunner::act_enter(const ScriptLine& l) {
    Runtime& rt = host_.game_app().runtime();
    SceneQuery query(rt);
    Object* trigger = query.target(l.arg(0)).object;
    // Without COLLIDER the object tagged "Player" enters. Either way it needs a Collider, since
    // that is what the trigger is handed.
    Object& entering = l.args.size() > 1 ? query.require_object(l.arg(1)) : query.tagged("Player");
    Collider* collider = entering.get_component<Collider>();
    if (!collider) error(script_, l, "object '" + entering.path() + "' has no collider");
    rt.deliver_trigger_enter(*trigger, *collider);
}

void ScriptRunner::act_touch(const ScriptLine& l) {
    TouchPhase phase{};
    // The parser has already limited the word to its listed choices, so no error is handled here.
    parse_touch_phase(l.arg(0), phase);
    Vec2 at{l.float_arg(1), l.float_arg(2)};
    Touch t;
    t.finger_id = 0;
    t.phase = phase;
    t.position = at;
    // Movement since the last scripted touch, so last_touch_ is updated only afterwards: began at
    // 10 20 and moved to 15 18 gives (5, -2). A new touch has nothing to move from and gets zero.
    t.delta = phase == TouchPhase::Began ? Vec2{0, 0} : at - last_touch_;
    last_touch_ = at;
    Input& in = host_.game_app().runtime().input();
    in.set_touch(t);
    in.note_touch_screen();  // a scripted finger stands for a real one
}

void ScriptRunner::act_pref(const ScriptLine& l) {
    Preferences& p = host_.game_app().runtime().prefs();
    const std::string& key = l.arg(1);
    const Token& value = l.args[2];
    // check_line() has proved that an int fits 32 bits and that a float is a number. The float
    // text is read again by strtof so that inf and nan, which token_number() refuses, still reach
    // the store.
    if (l.arg(0) == "int")
        p.set_int(key, static_cast<int>(*token_integer(value)));
    else if (l.arg(0) == "float")
        p.set_float(key, std::strtof(value.text.c_str(), nullptr));
    else
        p.set_string(key, value.text);
}

void ScriptRunner::act_set(const ScriptLine& l) {
    GameApp& game = host_.game_app();
    const std::string& name = l.arg(0);
    const std::string& value = l.arg(1);
    if (name == "network") {
        if (value != "on" && value != "off") error(script_, l, "set network takes on or off");
        game.runtime().set_network_reachable(value == "on");
        game.runtime().trace("network", {{"reachable", value == "on"}});
        return;
    }
    if (name == "layout.ad_strips") {
        // Off: judge the interface as if it did not keep clear of the ads, to see what they
        // would cover.
        if (value != "on" && value != "off")
            error(script_, l, "set layout.ad_strips takes on or off");
        // Kept for the `expect layout` lines that follow; it changes how the layout is judged, not
        // the game itself.
        ad_strips_ = value == "on";
        return;
    }
    std::string err;
    // Other names belong to the services. One they refuse is an error that stops the script, not a
    // failed expectation.
    if (!game.services().set(name, value, err)) error(script_, l, err);
}

// ------------------------------------------------------------------------------- expectations

void ScriptRunner::check(const ScriptLine& l) {
    // Counted before anything is looked up, so the line counts once however it ends.
    ++expectations_;
    GameApp& game = host_.game_app();
    Runtime& rt = game.runtime();
    // Drops the seven characters of "expect ", leaving "text" from "expect text".
    const std::string what = l.verb.substr(7);
    SceneQuery query(rt);
    // An ambiguous name is a fault of the script and throws. A missing object is a result of the
    // game: it is recorded as a failure, and the null returned tells the caller to leave without
    // reporting a second one.
    auto object_or_fail = [&](const std::string& name) -> Object* {
        SceneQuery::Found f = query.object(name);
        if (f.ambiguous) error(script_, l, f.problem);
        if (!f.object) fail(l, f.problem);
        return f.object;
    };

    if (what == "active" || what == "inactive") {
        Object* o = object_or_fail(l.arg(0));
        if (!o) return;
        bool want = what == "active";
        // The hint about a parent appears when the object's own flag is on and it is still not
        // active, which means something above it is off.
        if (o->active_in_hierarchy() != want)
            fail(l, "'" + o->path() + "' is " + (want ? "inactive" : "active") +
                        (want && o->active_self() ? " (a parent is hidden)" : ""));
    } else if (what == "text") {
        Object* o = object_or_fail(l.arg(0));
        if (!o) return;
        Text* t = o->get_component<Text>();
        if (!t) error(script_, l, "object '" + o->path() + "' has no Text");
        if (t->text != l.arg(1)) fail(l, "the text is " + json_quoted(t->text));
    } else if (what == "interactable") {
        Object* o = object_or_fail(l.arg(0));
        if (!o) return;
        Button* b = o->get_component<Button>();
        if (!b) error(script_, l, "object '" + o->path() + "' has no Button");
        bool want = l.arg(1) == "true";
        if (b->interactable != want)
            fail(l,
                 std::string("the button is ") + (b->interactable ? "" : "not ") + "interactable");
    } else if (what == "pref") {
        check_pref(l);
    } else if (what == "scene") {
        if (rt.active_scene_name() != l.arg(0))
            fail(l, "the scene is " + json_quoted(rt.active_scene_name()));
    } else if (what == "timescale") {
        if (std::fabs(rt.time_scale() - l.number_arg(0)) > 1e-9)
            fail(l, "the time scale is " + nlohmann::json(rt.time_scale()).dump());
    } else if (what == "log") {
        if (!rt.log().contains(l.arg(0))) fail(l, "no log line contains " + json_quoted(l.arg(0)));
    } else if (what == "near") {
        Object* o = object_or_fail(l.arg(0));
        if (!o) return;
        Vec3 want{l.float_arg(1), l.float_arg(2), l.float_arg(3)};
        Vec3 at = o->transform().position();
        float off = glm::length(at - want);
        // Written as a negated comparison so that a position that is not a number fails instead of
        // passing. A distance equal to the tolerance is accepted.
        if (!(off <= l.number_arg(4))) {
            // snprintf cuts the message to fit, so a very long object path may lose the figures
            // after it.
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
        bool shown = l.arg(0) == "banner" ? game.services().banner_shown()
                                          : game.services().rectangle_shown();
        bool want = l.arg(1) == "shown";
        if (shown != want) fail(l, "the " + l.arg(0) + " is " + (shown ? "shown" : "hidden"));
    } else if (what == "layout") {
        // At every checked screen size: nothing a player reaches or reads under an ad or off
        // the screen.
        auto sl = ScreenLayout::from_settings(game.runtime());
        sl.reserve_ad_strips(ad_strips_);
        std::string found;
        int count = 0;
        // All faults at all sizes are counted, but only the first six are spelled out: with nine,
        // the message says 9 and describes 6.
        for (const auto& size : kCheckedScreens) {
            const Vec2 window{static_cast<float>(size.width), static_cast<float>(size.height)};
            for (const auto& f : sl.faults(game.runtime(), game.services(), window))
                if (++count <= 6)
                    found += (found.empty() ? "" : "; ") + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + " " + f;
        }
        if (count > 0)
            fail(l,
                 std::to_string(count) + " layout fault" + (count > 1 ? "s" : "") + ": " + found);
    } else if (what == "notification") {
        if (game.services().pending_notifications(l.arg(0)).empty())
            fail(l, "no notification titled " + json_quoted(l.arg(0)) + " is pending");
    } else {
        // Reached by an expectation that is in the verb table but has no branch above.
        error(script_, l, "unknown expectation '" + what + "'");
    }
}

void ScriptRunner::check_pref(const ScriptLine& l) {
    const std::string& key = l.arg(0);
    const Token& want = l.args[1];
    StoredPref got = read_pref(host_.game_app().runtime().prefs(), key);
    // Only the bare word asks for a missing key; a quoted "absent" is compared with the stored
    // value like other text.
    if (!want.quoted && want.text == "absent") {
        if (got.type != StoredPref::Type::Absent) fail(l, "stored: " + got.describe());
        return;
    }
    // Stays false for a missing key, so expecting a value there fails with "stored: absent".
    bool same = false;
    switch (got.type) {
        case StoredPref::Type::Absent:
            break;
        case StoredPref::Type::Int:
            // An empty optional equals no number, so a word or a quoted "5" fails against a stored
            // int.
            same = token_integer(want) == static_cast<long long>(got.i);
            break;
        case StoredPref::Type::Float:
            // The wanted number is narrowed first: 0.1 as a double differs from the stored float
            // 0.1, but as a float it is equal.
            if (auto n = token_number(want)) same = static_cast<float>(*n) == got.f;
            break;
        case StoredPref::Type::String:
            same = want.text == got.s;
            break;
    }
    if (!same) fail(l, "stored: " + got.describe());
}

void ScriptRunner::check_event(const ScriptLine& l, bool wanted) {
    const auto& events = host_.game_app().services().analytics_events();
    // The first check of a group starts where the previous check stopped reading, so this has to
    // come before events_seen_ moves on. If 3 events were seen and there are now 5, the group
    // looks at the last two; its later checks keep that start, so their order does not matter.
    if (!in_event_group_) events_from_ = events_seen_;
    in_event_group_ = true;
    events_seen_ = events.size();
    bool found = false;
    for (std::size_t i = events_from_; i < events.size(); ++i)
        if (events[i].name == l.arg(0)) found = true;
    if (found == wanted) return;
    std::string seen;
    // Lists the names in the stretch just searched, to show what was logged in place of the wanted
    // event.
    for (std::size_t i = events_from_; i < events.size(); ++i)
        seen += (seen.empty() ? "" : ", ") + events[i].name;
    if (wanted)
        fail(l, "no event " + json_quoted(l.arg(0)) + " since the previous event check" +
                    (seen.empty() ? std::string(" (none at all)") : " (saw " + seen + ")"));
    else
        fail(l, "event " + json_quoted(l.arg(0)) + " was logged since the previous event check");
}

// Returns to its caller, unlike error(), so a branch that must not go on has to return by itself.
void ScriptRunner::fail(const ScriptLine& l, const std::string& message) {
    ++failures_;
    host_.report("expect", l, message);
}

}  // namespace qv::app
