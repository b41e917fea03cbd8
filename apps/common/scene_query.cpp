/*
 * Resolves the names in script lines to objects and components by walking the trees under the
 * runtime's roots. object() reports a miss in its result, while require_object(), target() and
 * tagged() throw QueryError. target() and tagged() collect live candidates and leave the choice to
 * pick(), which refuses to guess between equals. Nothing is cached here, so a result reflects the
 * scenes at the moment of the call and should not be kept across frames.
 */
#include "apps/common/scene_query.h"

#include <typeindex>
#include <vector>

#include "engine/scene/registry.h"

namespace qv::app {

namespace {

// An object marked for destruction counts as gone, even if a walk still reaches it.
bool live(const Object& o) {
    return !o.destroy_pending();
}
bool shown(const Object& o) {
    return o.active_in_hierarchy() && live(o);
}

// Keeps error messages short: six candidates give five quoted paths and then ", ...".
std::string paths(const std::vector<Object*>& objects) {
    std::string out;
    for (std::size_t i = 0; i < objects.size() && i < 5; ++i) {
        if (!out.empty()) out += ", ";
        out += "'" + objects[i]->path() + "'";
    }
    if (objects.size() > 5) out += ", ...";
    return out;
}

// Picks the one candidate, preferring those on active objects.
template <class T, class ObjectOf>
T* pick(const std::vector<T*>& all, ObjectOf object_of, const std::string& what) {
    if (all.empty()) throw QueryError("no " + what + " in the loaded scenes");
    std::vector<T*> active;
    for (T* c : all)
        if (shown(*object_of(c))) active.push_back(c);
    // Inactive candidates compete only when no active one exists. One active and three inactive
    // give the active one; three inactive alone are ambiguous.
    const auto& pool = active.empty() ? all : active;
    if (pool.size() == 1) return pool.front();
    std::vector<Object*> objects;
    for (T* c : pool) objects.push_back(object_of(c));
    throw QueryError("ambiguous: " + std::to_string(pool.size()) + " " +
                     (active.empty() ? "" : "active ") + "candidates for " + what + " (" +
                     paths(objects) + "); name the object");
}

}  // namespace

SceneQuery::Found SceneQuery::object(std::string_view name) const {
    Found f;
    f.object = rt_.find_object(name, &f.ambiguous);
    if (f.ambiguous) {
        // This walk only gathers the paths for the message.
        std::vector<Object*> same;
        for (Object* r : rt_.roots())
            r->walk([&](Object& o) {
                if (o.name == name) same.push_back(&o);
            });
        f.problem = std::to_string(same.size()) + " objects are named '" + std::string(name) +
                    "' (" + paths(same) + "); use a path";
        // Cleared so that callers can test the pointer alone, whatever the reason for the miss.
        f.object = nullptr;
    } else if (!f.object || !live(*f.object)) {
        f.object = nullptr;
        f.problem = "no object '" + std::string(name) + "' in the loaded scenes";
    }
    return f;
}

Object& SceneQuery::require_object(std::string_view name) const {
    Found f = object(name);
    if (!f.object) throw QueryError(f.problem);
    return *f.object;
}

SceneQuery::Target SceneQuery::target(std::string_view text) const {
    // Splits at the first '@': "Door@Hall/Left" gives class "Door" and object "Hall/Left". Without
    // an '@', substr takes the whole text as the class.
    auto at = text.find('@');
    std::string cls(text.substr(0, at));
    std::string on =
        at == std::string_view::npos ? std::string() : std::string(text.substr(at + 1));
    // "Door@" is refused here, because an empty object name would match every object below.
    if (cls.empty() || (at != std::string_view::npos && on.empty()))
        throw QueryError("a target is Class or Class@object, not '" + std::string(text) + "'");

    auto names_it = [&](const Object& o) { return on.empty() || o.name == on || o.path() == on; };
    if (cls == "GameObject") {
        if (on.empty()) throw QueryError("GameObject needs an object: GameObject@name");
        std::vector<Object*> all;
        for (Object* r : rt_.roots())
            r->walk([&](Object& o) {
                if (live(o) && names_it(o)) all.push_back(&o);
            });
        Object* o = pick(
            all, [](Object* x) { return x; }, "object '" + on + "'");
        return {o, nullptr, nullptr};
    }

    const TypeInfo* type = Registry::get().find(cls);
    if (!type) throw QueryError("no component class '" + cls + "'");
    std::vector<Component*> all;
    for (Object* r : rt_.roots())
        r->walk([&](Object& o) {
            if (!live(o) || !names_it(o)) return;
            for (auto& c : o.components()) {
                const Component& comp = *c;
                // Compares the exact run-time class, so a component of a derived class does not
                // count. Two matching components on one object are two candidates and make the
                // target ambiguous.
                if (std::type_index(typeid(comp)) == type->type) all.push_back(c.get());
            }
        });
    std::string what = on.empty() ? cls : cls + " on '" + on + "'";
    Component* c = pick(
        all, [](Component* x) { return &x->object(); }, what);
    // pick() either returns a candidate or throws, so c is not null here.
    return {&c->object(), c, type};
}

Object& SceneQuery::tagged(std::string_view tag) const {
    std::vector<Object*> all;
    for (Object* r : rt_.roots())
        r->walk([&](Object& o) {
            if (live(o) && o.tag == tag) all.push_back(&o);
        });
    return *pick(
        all, [](Object* x) { return x; }, "object tagged \"" + std::string(tag) + "\"");
}

}  // namespace qv::app
