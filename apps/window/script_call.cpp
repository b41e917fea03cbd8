/*
 * Runs one operation, given as text, on one object or component of the loaded scenes. The target
 * is split into a class and an optional object name; GameObject has its own two operations, while
 * other classes are looked up in the registry. The scene trees are walked for candidates, pick
 * narrows them to one, and read_arg turns the argument into the kind the operation takes. A
 * refusal at any step returns false with the reason in err.
 */
#include "apps/window/script_call.h"

#include <charconv>
#include <cmath>
#include <typeindex>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"

namespace qv::window {

namespace {

bool live(const Object& o) {
    return !o.destroy_pending();
}

// Succeeds only if the whole text is one number that fits T: "12x", "1.5" for an int, a leading
// space and an empty text all fail.
template <class T>
bool parse_number(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// The one candidate, preferring those on shown objects; null with `err` set otherwise.
template <class T, class ObjectOf>
T* pick(const std::vector<T*>& all, ObjectOf object_of, const std::string& what, std::string& err) {
    std::vector<T*> shown;
    for (T* c : all)
        if (object_of(c)->active_in_hierarchy()) shown.push_back(c);
    // Hidden candidates count only when none is shown, so a lone hidden object can still be
    // reached. With one shown and two hidden the shown one wins; with two shown and one hidden the
    // error speaks of 2 candidates.
    const auto& pool = shown.empty() ? all : shown;
    if (pool.size() == 1) return pool.front();
    err = pool.empty() ? "no " + what + " in the loaded scenes"
                       : std::to_string(pool.size()) + " candidates for " + what +
                             "; name the object as Class@object";
    return nullptr;
}

// On failure err gets only a phrase for what was wanted, which run places after "takes".
bool read_arg(ArgKind kind, const std::string& text, Runtime& rt, OpArg& out, std::string& err) {
    switch (kind) {
        case ArgKind::Int: {
            int v = 0;
            if (!parse_number(text, v)) return err = "a whole number", false;
            out = v;
            return true;
        }
        case ArgKind::Float: {
            float v = 0;
            // from_chars also reads "inf" and "nan", so those are refused here.
            if (!parse_number(text, v) || !std::isfinite(v)) return err = "a number", false;
            out = v;
            return true;
        }
        case ArgKind::Bool:
            if (text != "true" && text != "false") return err = "true or false", false;
            out = text == "true";
            return true;
        case ArgKind::String:
            out = text;
            return true;
        case ArgKind::Object: {
            bool ambiguous = false;
            Object* o = rt.find_object(text, &ambiguous);
            if (!o || !live(*o)) return err = "the name or path of one object", false;
            out = o->ref();
            return true;
        }
        case ArgKind::None:
            return true;
    }
    return true;
}

}  // namespace

bool ScriptCall::run(Runtime& rt, const std::string& target, const std::string& op,
                     const std::optional<std::string>& arg, std::string& err) {
    const auto at = target.find('@');
    // Without an '@' the count is npos and substr takes the whole target. Only the first '@'
    // splits: "A@b@c" gives class "A" and object "b@c".
    const std::string cls = target.substr(0, at);
    const std::string on = at == std::string::npos ? std::string() : target.substr(at + 1);
    if (cls.empty() || (at != std::string::npos && on.empty())) {
        err = "call: a target is Class or Class@object, not '" + target + "'";
        return false;
    }
    auto names_it = [&](const Object& o) { return on.empty() || o.name == on || o.path() == on; };

    if (cls == "GameObject") {
        std::vector<Object*> all;
        for (Object* r : rt.roots())
            r->walk([&](Object& o) {
                // An empty name matches everything in names_it, so it is ruled out here: a bare
                // "GameObject" finds no candidate instead of every object.
                if (live(o) && !on.empty() && names_it(o)) all.push_back(&o);
            });
        Object* o = pick(
            all, [](Object* x) { return x; }, "object '" + on + "'", err);
        if (!o) return err = "call: " + err, false;
        if (op == "SetActive" && arg && (*arg == "true" || *arg == "false")) {
            o->set_active(*arg == "true");
            return true;
        }
        if (op == "Destroy" && !arg) {
            o->destroy();
            return true;
        }
        err = "call: GameObject has SetActive true|false and Destroy, not '" + op + "'" +
              (arg ? " " + *arg : "");
        return false;
    }

    const TypeInfo* type = Registry::get().find(cls);
    if (!type) {
        err = "call: no component class '" + cls + "'";
        return false;
    }
    std::vector<Component*> all;
    for (Object* r : rt.roots())
        r->walk([&](Object& o) {
            if (!live(o) || !names_it(o)) return;
            // Compares the exact dynamic type, so a component of a derived class is not a
            // candidate. Two of the same class on one object are both collected, and naming that
            // object does not tell them apart.
            for (auto& c : o.components())
                if (std::type_index(typeid(*c)) == type->type) all.push_back(c.get());
        });
    Component* c = pick(
        all, [](Component* x) { return &x->object(); }, on.empty() ? cls : cls + " on '" + on + "'",
        err);
    if (!c) return err = "call: " + err, false;
    const OpInfo* info = type->find_op(op);
    if (!info) {
        err = "call: " + cls + " has no operation '" + op + "'";
        return false;
    }
    const std::string takes = "call: " + cls + "." + op + " takes ";
    OpArg value;
    if (info->kind == ArgKind::None) {
        if (arg) return err = takes + "no argument", false;
    } else {
        std::string wanted;
        // A missing argument never reaches read_arg, so wanted stays empty and the kind's name
        // fills the message. A bad one gives, for an Int, "takes a whole number, not 'abc'".
        if (!arg || !read_arg(info->kind, *arg, rt, value, wanted)) {
            err = takes + (wanted.empty() ? arg_kind_name(info->kind) : wanted) +
                  (arg ? ", not '" + *arg + "'" : "");
            return false;
        }
    }
    // For an operation without an argument, value is passed as it was default-constructed. The
    // true below says that the operation was handed over, not how it went.
    rt.guarded(*c, info->name.c_str(), [&] { info->call(*c, value); });
    return true;
}

}  // namespace qv::window
