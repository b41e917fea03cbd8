/*
 * Makes a scene's objects before it goes live, looks them up by path or bare name, and works out
 * which are shown, touching nothing but the root list and what hangs below it.
 */
#include "engine/scene/scene.h"

namespace qv {

Object& Scene::create_object(std::string name, Object* parent) {
    auto o = std::make_shared<Object>(std::move(name));
    Object& ref = *o;
    if (parent)
        parent->add_child(std::move(o));
    else
        roots_.push_back(std::move(o));
    return ref;
}

// A root of that name wins over a deeper object met earlier. With a slash, a miss under one root
// tries the next root of the same name.
Object* Scene::find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& r : roots_) {
        if (!r || r->name != head) continue;
        if (slash == std::string_view::npos) return r.get();
        if (Object* o = r->find(path.substr(slash + 1))) return o;
    }
    if (slash != std::string_view::npos) return nullptr;
    // A bare name: search the whole tree.
    Object* found = nullptr;
    for (auto& r : roots_)
        if (r) r->walk([&](Object& o) {
            if (!found && o.name == path) found = &o;
        });
    return found;
}

void Scene::refresh_shown() {
    for (auto& r : roots_)
        if (r) r->refresh_active(true);
}

}  // namespace qv
