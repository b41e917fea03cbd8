/*
 * Turns the JSON values of a scene into typed component fields, finds the objects that reference
 * strings point at, and keeps the table of component types. The codecs check a value, then store
 * it or report it through LoadContext::fail, which throws; the code after a failed check therefore
 * never runs and relies on the check. Reference text goes through resolve for one object or
 * resolve_all for a pattern, both starting from self or from the scene roots. Types enter the
 * registry through add_info and are then looked up by name or by C++ type.
 */
#include "engine/scene/registry.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

namespace qv {

// Always throws, and callers depend on that: they go on to use the value as if the check had
// passed. Parts that are not set are left out, so the text may read "a.json: object 'Door': field
// 'speed': expected a number" when no component is named.
void LoadContext::fail(const std::string& message) const {
    std::string where = file;
    if (self) where += ": object '" + self->path() + "'";
    if (!component.empty()) where += ": component '" + std::string(component) + "'";
    if (!field.empty()) where += ": field '" + std::string(field) + "'";
    throw SceneError(where + ": " + message);
}

namespace {

// Adds to found and count rather than resetting them, so one pair can be carried over several
// roots. The walk goes on after a match, because the full count is what tells the caller that a
// name is ambiguous; found ends as the last match, parent before children.
Object* find_by_name(Object& o, const std::string& name, Object*& found, int& count) {
    if (o.name == name) {
        found = &o;
        ++count;
    }
    for (auto& c : o.children()) find_by_name(*c, name, found, count);
    return found;
}

}  // namespace

// The index is built on the first lookup and kept, so objects added, renamed or removed after that
// are not reflected here. The entry carries a count as well as an object, which lets resolve tell
// a unique name from an ambiguous one.
const NameIndex::Entry* NameIndex::find(const std::string& name) const {
    if (!built_) {
        // Iterative and in the order of find_by_name, so the object kept for a name is the same.
        std::vector<Object*> stack;
        // Pushed in reverse because the stack gives back the last one first: roots A, B go on as
        // B, A and come off as A, B. The children below are pushed in reverse for the same reason.
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
        while (!stack.empty()) {
            Object* o = stack.back();
            stack.pop_back();
            Entry& e = by_name_[o->name];
            // Overwritten on each repeat of a name, so the last object met stays, as in
            // find_by_name.
            e.object = o;
            ++e.count;
            const auto& kids = o->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(it->get());
        }
        built_ = true;
    }
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &it->second;
}

// Returns null only for an empty path; any other path yields an object or throws. Paths starting
// with a dot are relative to self, a path with a slash starts at a root's name, and a bare name is
// searched for in the whole scene and must be unique.
Object* LoadContext::resolve(const std::string& path) const {
    if (path.empty()) return nullptr;
    if (path == "." && self) return self;
    if ((path == ".." || path.starts_with("./") || path.starts_with("../")) && self) {
        Object* at = self;
        // A lone ".." gets a slash so that the loop consumes it like any other step. "../../Door"
        // climbs two parents and leaves "Door" to find, while ".." climbs one and leaves nothing,
        // which returns the parent itself.
        std::string rest = path == ".." ? "../" : path;
        while (true) {
            if (rest.starts_with("./")) {
                rest = rest.substr(2);
            } else if (rest.starts_with("../")) {
                at = at->parent();
                if (!at) fail("reference '" + path + "' climbs above the top of the scene");
                rest = rest.substr(3);
            } else {
                break;
            }
        }
        if (rest.empty()) return at;
        Object* o = at->find(rest);
        if (!o) fail("reference '" + path + "' names no object");
        return o;
    }
    if (!scene_roots) fail("reference '" + path + "' cannot be resolved here");
    auto slash = path.find('/');
    if (slash != std::string::npos) {
        std::string head = path.substr(0, slash);
        // Roots may share a name, so a root that lacks the rest of the path does not end the
        // search. The first root under which the rest is found wins, with no check for ambiguity.
        for (auto& r : *scene_roots)
            if (r->name == head)
                if (Object* o = r->find(path.substr(slash + 1))) return o;
        fail("reference '" + path + "' names no object");
    }
    Object* found = nullptr;
    int count = 0;
    // The index and the walk give the same object and count; the index only saves walking the
    // whole scene again for each reference.
    if (names) {
        if (const NameIndex::Entry* e = names->find(path)) {
            found = e->object;
            count = e->count;
        }
    } else {
        for (auto& r : *scene_roots) find_by_name(*r, path, found, count);
    }
    if (count == 0) fail("reference '" + path + "' names no object");
    if (count > 1)
        fail("reference '" + path + "' is ambiguous: " + std::to_string(count) +
             " objects have that name; use a path");
    return found;
}

namespace {

// "*" stands for any run of characters, the rest for itself.
bool glob_match(std::string_view pattern, std::string_view name) {
    // star is the place of the last '*' seen and resume the first character not yet given to it.
    // On a mismatch that '*' takes one character more and matching restarts just after it. With
    // "a*c" and "abcc", the '*' first takes nothing, then "b", then "bc", and the last "c"
    // completes the match. Going back to the latest '*' is enough, so no recursion is needed.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up here, so what is left of the pattern may only be stars, which match an
    // empty run.
    return p == pattern.size();
}

// Gives at least one part, even for an empty path, so resolve_all may read parts[0] unchecked.
// Empty parts are kept: "a//b" gives "a", "" and "b".
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
        auto slash = path.find('/', at);
        parts.push_back(path.substr(at, slash == std::string::npos ? slash : slash - at));
        if (slash == std::string::npos) return parts;
        at = slash + 1;
    }
}

}  // namespace

// Matches one path part per level, so '*' never crosses a slash. The result is never empty, since
// no match is an error, and it follows the order of the roots and their children.
std::vector<Object*> LoadContext::resolve_all(const std::string& pattern,
                                              const std::function<bool(Object&)>& keep,
                                              const std::string& kind) const {
    std::vector<std::string> parts = split_path(pattern);
    std::vector<Object*> at;
    std::size_t first = 0;
    if (parts[0] == "." || parts[0] == "..") {
        if (!self) fail("reference '" + pattern + "' cannot be resolved here");
        Object* o = self;
        // Only leading dots move the start; later parts are matched as names. "../Lamp*" starts at
        // the parent with first at 1, then takes the parent's children whose names begin with
        // "Lamp".
        for (; first < parts.size() && (parts[first] == "." || parts[first] == ".."); ++first)
            if (parts[first] == ".." && !(o = o->parent()))
                fail("reference '" + pattern + "' climbs above the top of the scene");
        at.push_back(o);
    } else {
        if (!scene_roots) fail("reference '" + pattern + "' cannot be resolved here");
        for (auto& r : *scene_roots)
            if (glob_match(parts[0], r->name)) at.push_back(r.get());
        first = 1;
    }
    for (std::size_t i = first; i < parts.size(); ++i) {
        std::vector<Object*> next;
        for (Object* o : at)
            for (auto& c : o->children())
                if (glob_match(parts[i], c->name)) next.push_back(c.get());
        at = std::move(next);
    }
    // The filter sees only the final matches, so a parent that keep would refuse can still lead to
    // a child it accepts. It runs before the empty check, so a pattern whose matches are all
    // refused fails too.
    if (keep) std::erase_if(at, [&](Object* o) { return !keep(*o); });
    if (at.empty())
        fail("pattern '" + pattern + "' matches no object" + (kind.empty() ? "" : " " + kind));
    return at;
}

void GenerateContext::fail(const std::string& field, const std::string& message) const {
    throw SceneError(where + (field.empty() ? "" : ": field '" + field + "'") + ": " + message);
}

const char* arg_kind_name(ArgKind k) {
    switch (k) {
        case ArgKind::None:
            return "none";
        case ArgKind::Int:
            return "int";
        case ArgKind::Float:
            return "float";
        case ArgKind::Bool:
            return "bool";
        case ArgKind::String:
            return "string";
        case ArgKind::Object:
            return "object";
    }
    return "?";
}

// The pointer refers into this type's own field list and is null for an unknown name.
const FieldInfo* TypeInfo::find_field(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::find_op(const std::string& n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

// A number written as 3.0 is refused, as JSON parsing makes it a floating-point value. The value
// is read wide and checked before it is narrowed: 2147483648 is reported rather than wrapped.
void FieldCodec<int>::read(const nlohmann::json& j, const LoadContext& ctx, int& out) {
    if (!j.is_number_integer()) ctx.fail("expected an integer");
    auto v = j.get<long long>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        ctx.fail("integer out of range");
    out = static_cast<int>(v);
}

void FieldCodec<float>::read(const nlohmann::json& j, const LoadContext& ctx, float& out) {
    if (!j.is_number()) ctx.fail("expected a number");
    // Read as a double so that the range can be tested before narrowing: 1e39 is finite as a
    // double but exceeds the largest float.
    double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        ctx.fail("number out of range");
    out = static_cast<float>(v);
}

void FieldCodec<double>::read(const nlohmann::json& j, const LoadContext& ctx, double& out) {
    if (!j.is_number()) ctx.fail("expected a number");
    out = j.get<double>();
}

void FieldCodec<bool>::read(const nlohmann::json& j, const LoadContext& ctx, bool& out) {
    if (!j.is_boolean()) ctx.fail("expected true or false");
    out = j.get<bool>();
}

void FieldCodec<std::string>::read(const nlohmann::json& j, const LoadContext& ctx,
                                   std::string& out) {
    if (!j.is_string()) ctx.fail("expected a string");
    out = j.get<std::string>();
}

// The caller must have checked that j is an array longer than i, since indexing a const JSON array
// does no bounds check.
static float number_at(const nlohmann::json& j, std::size_t i, const LoadContext& ctx) {
    if (!j[i].is_number()) ctx.fail("expected numbers in the list");
    float v;
    FieldCodec<float>::read(j[i], ctx, v);  // the same range check as a single number
    return v;
}

void FieldCodec<Vec2>::read(const nlohmann::json& j, const LoadContext& ctx, Vec2& out) {
    if (!j.is_array() || j.size() != 2) ctx.fail("expected [x, y]");
    // A braced list is evaluated left to right, so the first bad component is the one reported.
    out = {number_at(j, 0, ctx), number_at(j, 1, ctx)};
}

void FieldCodec<Vec3>::read(const nlohmann::json& j, const LoadContext& ctx, Vec3& out) {
    if (!j.is_array() || j.size() != 3) ctx.fail("expected [x, y, z]");
    out = {number_at(j, 0, ctx), number_at(j, 1, ctx), number_at(j, 2, ctx)};
}

void FieldCodec<Color>::read(const nlohmann::json& j, const LoadContext& ctx, Color& out) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // sscanf's %x would also take signs and spaces ("#-1-1-1").
        if (s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            ctx.fail("expected a colour \"#rrggbb\" or [r, g, b, a]");
        // Alpha stays 255, fully opaque, when the text has only six digits.
        unsigned r, g, b, a = 255;
        // The exact length matters, because "%2x" would also accept a single digit. "#ff8000"
        // scans as 255, 128, 0 and is stored as 1, about 0.502, 0, with alpha 1. The scan happens
        // in the conditions, which is why the branches are empty.
        if (s.size() == 7 && s[0] == '#' &&
            std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3) {
        } else if (s.size() == 9 && s[0] == '#' &&
                   std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4) {
        } else {
            ctx.fail("expected a colour \"#rrggbb\" or [r, g, b, a]");
        }
        out = {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
        return;
    }
    // List components are taken as they stand, without dividing by 255 or clamping to 0..1; a
    // missing fourth one becomes 1.
    if (!j.is_array() || j.size() < 3 || j.size() > 4)
        ctx.fail("expected [r, g, b] or [r, g, b, a]");
    out = {number_at(j, 0, ctx), number_at(j, 1, ctx), number_at(j, 2, ctx),
           j.size() == 4 ? number_at(j, 3, ctx) : 1.f};
}

// Both null and an empty string give an empty reference, the latter because resolve returns null
// for it.
void FieldCodec<Ref<Object>>::read(const nlohmann::json& j, const LoadContext& ctx,
                                   Ref<Object>& out) {
    if (j.is_null()) {
        out.reset();
        return;
    }
    if (!j.is_string()) ctx.fail("expected an object path");
    Object* o = ctx.resolve(j.get<std::string>());
    out = o ? o->ref() : Ref<Object>();
}

Object* read_component_path(const nlohmann::json& j, const LoadContext& ctx) {
    if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) return nullptr;
    if (!j.is_string()) ctx.fail("expected an object path");
    return ctx.resolve(j.get<std::string>());
}

std::size_t read_list_size(const nlohmann::json& j, const LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("expected a list");
    return j.size();
}

const nlohmann::json& list_item(const nlohmann::json& j, std::size_t i) {
    return j[i];
}

// The pointer refers to the string inside element, so it is valid only while element lives
// unchanged. Null means that the element is not text or not a pattern.
const std::string* reference_pattern(const nlohmann::json& element) {
    if (!element.is_string()) return nullptr;
    const std::string& text = element.get_ref<const std::string&>();
    return is_reference_pattern(text) ? &text : nullptr;
}

void FieldCodec<nlohmann::json>::read(const nlohmann::json& j, const LoadContext&,
                                      nlohmann::json& out) {
    out = j;
}

// Null or an empty name clears the field without needing an asset library. The library is checked
// before lookup is called, which is what allows the callers' lambdas to use ctx.assets directly.
template <class R, class Lookup>
static void read_asset(const nlohmann::json& j, const LoadContext& ctx, R& out, const char* kind,
                       Lookup lookup) {
    if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) {
        out = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail(std::string("expected the name of a ") + kind);
    if (!ctx.assets) ctx.fail("no asset library");
    const std::string& name = j.get_ref<const std::string&>();
    out = lookup(name);
    if (!out) ctx.fail(std::string("no ") + kind + " named '" + name + "'");
}

void FieldCodec<MaterialRef>::read(const nlohmann::json& j, const LoadContext& ctx,
                                   MaterialRef& out) {
    read_asset(j, ctx, out, "material",
               [&](const std::string& n) { return ctx.assets->material(n); });
}
void FieldCodec<SpriteRef>::read(const nlohmann::json& j, const LoadContext& ctx, SpriteRef& out) {
    read_asset(j, ctx, out, "sprite", [&](const std::string& n) { return ctx.assets->sprite(n); });
}
void FieldCodec<AudioClipRef>::read(const nlohmann::json& j, const LoadContext& ctx,
                                    AudioClipRef& out) {
    read_asset(j, ctx, out, "sound clip",
               [&](const std::string& n) { return ctx.assets->clip(n); });
}

void FieldCodec<AnimationCurve>::read(const nlohmann::json& j, const LoadContext& ctx,
                                      AnimationCurve& out) {
    if (j.is_string()) {
        const AnimationCurve* c = ctx.assets ? ctx.assets->curve(j.get<std::string>()) : nullptr;
        if (!c) ctx.fail("no curve named '" + j.get<std::string>() + "'");
        // The field gets its own copy, so later changes to it do not touch the library's curve.
        out = *c;
        return;
    }
    if (!j.is_array()) ctx.fail("expected a curve name or a list of [time, value] keys");
    // Listed keys replace whatever the field held before, rather than adding to it; they keep the
    // order of the list.
    out.keys.clear();
    for (auto& k : j) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number())
            ctx.fail("a curve key is [time, value]");
        out.keys.push_back({k[0].get<float>(), k[1].get<float>()});
    }
}

// A static inside the function is built on first use, so types can register during static
// initialization whatever order the source files are initialized in.
Registry& Registry::get() {
    static Registry registry;
    return registry;
}

// A repeated name ends the program, since scenes pick a component by its name. A C++ type added
// under two names can be found by either, but a lookup by type gives the later one.
void Registry::add_info(TypeInfo info) {
    if (by_name_.count(info.name)) {
        std::fprintf(stderr, "component type '%s' registered twice\n", info.name.c_str());
        std::abort();
    }
    by_type_[info.type] = info.name;
    // Copied out first, so that the key does not depend on a record that is being moved from.
    auto name = info.name;
    by_name_.emplace(name, std::move(info));
}

const TypeInfo* Registry::find(const std::string& name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &it->second;
}

const TypeInfo* Registry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : find(it->second);
}

// Falls back to a plain word for an unregistered type, so that messages can still be worded.
std::string registered_type_name(std::type_index type) {
    const TypeInfo* info = Registry::get().find(type);
    return info ? info->name : "component";
}

std::vector<std::string> Registry::names() const {
    std::vector<std::string> out;
    for (auto& [n, i] : by_name_) out.push_back(n);
    return out;
}

// "%g" keeps six significant digits and drops trailing zeros: 0.50 gives "0.5" and 1234567 gives
// "1.23457e+06". The text is for reading, not for restoring the exact value.
std::string number_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace qv
