/*
 * Turns JSON nodes into objects in two passes. build walks the nodes, makes the objects and
 * attaches their components unread, noting each in pending; fill, run once the tree is whole,
 * reads their fields with an index of all its names at hand. A prefab instance is built from its
 * prefab's expansion, with the instance's own keys or a generator's placement laid over it. What
 * is learned from a shared expansion (keys, component lists, types, fields) is kept by JSON
 * address, so that JSON must stay alive and in place until fill is done.
 */
#include "engine/scene/scene_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::scene_json {

// Pairs entries by type and order: the nth of a type in over merges into the nth written one, and
// an entry with no partner is appended. With Image, Text, Image written and three Images in over,
// the first two merge into places 0 and 2 and the third goes to the end. Entries on both sides
// must have a text "type" by now.
void Builder::recolour_components(std::vector<const json*>& list, const json& over) {
    // Taken before anything is appended, so an entry added from over is not mistaken for a written
    // one by a later entry of its type.
    const std::size_t own = list.size();
    // How many entries of each type came before: a recolour names one or two.
    std::vector<std::pair<std::string_view, int>> seen;
    for (const json& c : over) {
        const std::string& type = c["type"].get_ref<const std::string&>();
        auto was = std::find_if(seen.begin(), seen.end(),
                                [&](const auto& e) { return e.first == type; });
        if (was == seen.end()) was = seen.insert(seen.end(), {type, 0});
        const int nth = was->second++;
        std::size_t found = own;
        int count = 0;
        for (std::size_t i = 0; i < own && found == own; ++i)
            if ((*list[i])["type"].get_ref<const std::string&>() == type && count++ == nth)
                found = i;
        if (found == own) {
            list.push_back(&c);
            continue;
        }
        // Keyed by both addresses: the same entry laid over the same written one gives back the
        // JSON merged the first time.
        const json*& held_merge = merged_by[{list[found], &c}];
        if (!held_merge) {
            // The written entry is copied because other instances may read it too. A key in c
            // replaces the whole value, with no deeper merge. The copy is held by pointer, so its
            // address survives merged_components growing.
            json& merged =
                *merged_components.emplace_back(std::make_unique<json>(*list[found]));
            for (auto it = c.cbegin(); it != c.cend(); ++it) merged[it.key()] = *it;
            held_merge = &merged;
        }
        list[found] = held_merge;
    }
}

// Null when the prefab cannot be expanded; that answer is held as well, so a failed prefab is not
// tried again. The last answer is kept apart because a run of the same prefab then costs one text
// comparison instead of a lookup.
const json* Builder::expansion_of(const std::string& prefab) {
    if (last_prefab && *last_prefab == prefab) return last_expansion;
    auto it = held.find(prefab);
    if (it == held.end()) it = held.emplace(prefab, expansion(prefab)).first;
    // Points at the map's key, not at the argument: a caller's text, such as that of the Placement
    // reused in build's loop, changes between calls.
    last_prefab = &it->first;
    last_expansion = it->second.get();
    return last_expansion;
}

// Does not return. Callers go on to use what they have just tested, with no branch of their own
// for the bad case.
void Builder::fail(const std::string& where, const std::string& msg) {
    throw SceneError(label + ": " + where + ": " + msg);
}

// The first placement with a given child and material builds the overrides; later ones get the
// same address. The lists in recoloured_children and component_lists are keyed by that address, so
// they too are worked out once for all such placements.
const json* Builder::recolour_of(const Placement& p) {
    if (p.recolour_child.empty()) return nullptr;
    json& over = recolours[{p.recolour_child, p.recolour_material}];
    if (over.is_null()) over = std::move(placement_object(p)["overrides"]);
    return &over;
}

// The pointers lead into node and last as long as it does. An unknown key is only flagged here;
// build reports it, as it knows the object's path.
NodeKeys keys_of(const json& node) {
    NodeKeys k;
    for (auto it = node.cbegin(); it != node.cend(); ++it) {
        const json* v = &*it;
        switch (object_key(it.key())) {
        case ObjectKey::Name: k.name = v; break;
        case ObjectKey::Tag: k.tag = v; break;
        case ObjectKey::Active: k.active = v; break;
        case ObjectKey::Position: k.position = v; break;
        case ObjectKey::Rotation: k.rotation = v; break;
        case ObjectKey::Scale: k.scale = v; break;
        case ObjectKey::Components: k.components = v; break;
        case ObjectKey::Children: k.children = v; break;
        case ObjectKey::Prefab:
        case ObjectKey::Overrides: break;
        case ObjectKey::Other: k.unknown = true; break;
        }
    }
    return k;
}

// own: a prefab instance whose name, tag, active and transform replace those of node.
// recolour: components merged into node's as merge_components would (merges_components_only).
// placed: likewise an instance, placed by a generator (place), node its prefab's expansion.
// shared_recolour: recolour is a placed instance's (recolour_of), met again on its like.
std::shared_ptr<Object> Builder::build(const json& node, Object* parent, int depth,
                                       const json* own, const json* recolour,
                                       const Placement* placed, bool shared_recolour) {
    // A node listed in the plan is swapped for its prefab before any object is made. An entry
    // without a prefab has JSON expanded for it alone, built unshared; otherwise the shared prefab
    // is built with node as own. Calls with own or placed skip this, since they already hold the
    // expansion.
    if (plan && !own && !placed && !plan->instances.empty()) {
        auto it = plan->instances.find(&node);
        if (it != plan->instances.end()) {
            const auto& in = it->second;
            if (!in.prefab) {
                Sharing unique(*this, false);
                return build(in.expanded, parent, depth);
            }
            Sharing cached(*this, true);
            return build(*in.prefab, parent, depth, &node);
        }
    }
    if (!node.is_object())
        fail(parent ? "object '" + parent->path() + "'" : "objects",
             "an object must be a JSON object");
    // The same swap when the plan did not settle it. depth is passed on unchanged, as the instance
    // and its prefab's root become one object, not parent and child.
    if (!own && !placed && expansion) {
        auto prefab = node.find("prefab");
        if (prefab != node.end() && prefab->is_string()) {
            const json* cached = expansion_of(prefab->get_ref<const std::string&>());
            if (!cached)
                fail(parent ? "object '" + parent->path() + "'" : "objects",
                     "prefab '" + prefab->get<std::string>() + "' could not be expanded");
            Sharing in_cached(*this, true);
            return build(*cached, parent, depth, &node);
        }
    }
    // The object's keys in one pass (once for a node met on every instance of its prefab); an
    // instance's own keys then replace the placing ones.
    NodeKeys mine;
    const NodeKeys* keys = &mine;
    if (shared) {
        auto [at, fresh] = node_keys.try_emplace(&node);
        if (fresh) at->second = keys_of(node);
        keys = &at->second;
    } else {
        mine = keys_of(node);
    }
    // Copied out of the keys now, so that children adding entries to node_keys as they build
    // cannot disturb this node.
    const json *name_key = keys->name, *tag = keys->tag, *active = keys->active,
               *position = keys->position, *rotation = keys->rotation, *scale = keys->scale,
               *components = keys->components, *children = keys->children,
               *overrides = nullptr, *own_components = nullptr;
    const bool unknown = keys->unknown;
    // A key absent from own keeps the prefab's value: an instance giving only "position" still
    // takes the prefab root's rotation and scale. Components are held apart because they merge
    // rather than replace.
    if (own) {
        for (auto it = own->cbegin(); it != own->cend(); ++it) {
            const json* v = &*it;
            switch (object_key(it.key())) {
            case ObjectKey::Name: name_key = v; break;
            case ObjectKey::Tag: tag = v; break;
            case ObjectKey::Active: active = v; break;
            case ObjectKey::Position: position = v; break;
            case ObjectKey::Rotation: rotation = v; break;
            case ObjectKey::Scale: scale = v; break;
            case ObjectKey::Components: own_components = v; break;
            case ObjectKey::Overrides: overrides = v; break;
            default: break;
            }
        }
    }
    // The name comes from the placement, so the prefab root's is dropped and not checked below.
    if (placed) {
        name_key = nullptr;
        overrides = recolour_of(*placed);
    }
    if (name_key && !name_key->is_string())
        fail(parent ? "object '" + parent->path() + "'" : "objects", "\"name\" is a text");
    auto obj = std::make_shared<Object>(placed     ? placed->name
                                        : name_key ? name_key->get<std::string>()
                                                   : "Object");
    // Attached before any further check, so that the path in an error runs from the root down to
    // this object.
    if (parent) parent->add_child(obj);
    // Only an error needs the path.
    auto where = [&] { return "object '" + obj->path() + "'"; };
    struct Instance {
        const std::string*& at;
        const std::string* was;
        // Puts the outer prefab's name back on return or throw, so a sibling built after a nested
        // instance is not blamed on that instance's prefab.
        ~Instance() { at = was; }
    } instance{instance_of, instance_of};
    if (placed) {
        instance_of = &placed->prefab;
    } else if (auto prefab = own ? own->find("prefab") : node.end();
               own && prefab != own->end() && prefab->is_string()) {
        instance_of = &prefab->get_ref<const std::string&>();
    }
    // Counted across the whole load, not per branch: prefabs that place prefabs multiply quickly
    // while staying shallow, which the depth limit below would not stop. Exactly kMaxObjects
    // objects still pass.
    if (++built > SceneLoader::kMaxObjects)
        throw SceneError(label + ": " + where() +
                         (instance_of ? ": prefab '" + *instance_of + "'" : std::string()) +
                         ": the load builds more than " +
                         std::to_string(SceneLoader::kMaxObjects) +
                         " objects (prefabs placing prefabs many times over?)");
    if (depth > SceneLoader::kMaxDepth) fail(where(), "objects nested too deeply");
    // Every object a file writes has a name (an instance may take its prefab's): references,
    // patterns and errors all go by it.
    if (!name_key && !placed) collecting([&] { fail(where(), "an object needs a \"name\""); });
    // Named entries, not a structured binding: clang's lambdas cannot capture one.
    if (unknown) {
        // The flag only says that some key is unknown; this second pass, run only then, finds
        // which ones.
        for (auto& item : node.items()) {
            const std::string& k = item.key();
            if (!is_object_key(k))
                collecting([&] { fail(where(), "unknown key '" + k + "'"); });
        }
    }
    try {
        if (tag) obj->tag = tag->get<std::string>();
        if (active) obj->active_self_for_loader(active->get<bool>());
        auto vec = [&](const char* name, const json* found, Vec3 def) {
            if (!found) return def;
            const json& a = *found;
            if (!a.is_array() || a.size() != 3)
                fail(where(), std::string("'") + name + "' is [x, y, z]");
            auto coordinate = [&](const json& n) {
                // Checked as a double, before the cast: 1e39 is finite as a double but beyond the
                // largest float, about 3.4e38, and converting it would be undefined.
                double v = n.get<double>();
                if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
                    fail(where(), std::string("'") + name + "' holds a number out of range");
                return static_cast<float>(v);
            };
            return Vec3(coordinate(a[0]), coordinate(a[1]), coordinate(a[2]));
        };
        // A placed instance's own numbers, checked as those of a file.
        auto placed_vec = [&](const char* name, const std::optional<std::array<double, 3>>& v,
                              const json* found, Vec3 def) {
            // What the placement leaves out comes from the prefab's root, and failing that from
            // the default.
            if (!v) return vec(name, found, def);
            for (double x : *v)
                if (!std::isfinite(x) || std::fabs(x) > std::numeric_limits<float>::max())
                    fail(where(), std::string("'") + name + "' holds a number out of range");
            return Vec3(static_cast<float>((*v)[0]), static_cast<float>((*v)[1]),
                        static_cast<float>((*v)[2]));
        };
        if (placed) {
            obj->transform().set_local_position(
                placed_vec("position", placed->position, position, {0, 0, 0}));
            if (placed->rotation || rotation)
                obj->transform().set_local_euler_angles(
                    placed_vec("rotation", placed->rotation, rotation, {0, 0, 0}));
            else
                obj->transform().set_local_rotation(Quat(1, 0, 0, 0));
            obj->transform().set_local_scale(
                placed_vec("scale", placed->scale, scale, {1, 1, 1}));
        } else {
            obj->transform().set_local_position(vec("position", position, {0, 0, 0}));
            // No turn is the identity, exactly as the angles (0, 0, 0) give it.
            if (rotation)
                obj->transform().set_local_euler_angles(vec("rotation", rotation, {0, 0, 0}));
            else
                obj->transform().set_local_rotation(Quat(1, 0, 0, 0));
            obj->transform().set_local_scale(vec("scale", scale, {1, 1, 1}));
        }
    } catch (const json::exception& e) {
        // Turns the library's type errors, such as a text where a number belongs, into one that
        // names the object.
        fail(where(), e.what());
    }
    // An instance's own components merge into its prefab root's (merges_components_only).
    if (own_components) recolour = own_components;
    if (components || recolour) {
        if (components && !components->is_array()) fail(where(), "'components' is a list");
        auto make_list = [&](ComponentList& out) {
            if (components)
                for (auto& c : *components) out.entries.push_back(&c);
            // Entries below this index came from the node; recolour_components may swap them for
            // merged copies but does not move them. With three written, the second recoloured and
            // one appended, a shared node marks them true, false, true, false, or all true when
            // the recolour is itself shared.
            const std::size_t written = out.entries.size();
            if (recolour) recolour_components(out.entries, *recolour);
            for (std::size_t i = 0; i < out.entries.size(); ++i)
                // Written in the shared node, or a placed instance's recolour of it.
                out.reused.push_back(shared && ((i < written &&
                                                 out.entries[i] == &(*components)[i]) ||
                                                shared_recolour));
        };
        // A shared node with a given recolour merges to the same list on every instance.
        ComponentList unique;
        const ComponentList* made = &unique;
        if (shared) {
            // Keyed by the recolour as well as the components, since each recolour of the same
            // node gives a different list.
            auto [at, fresh] = component_lists.try_emplace({components, recolour});
            if (fresh) {
                try {
                    make_list(at->second);
                } catch (...) {
                    // A list left half filled would otherwise be found by the next instance and
                    // used as if it were whole.
                    component_lists.erase(at);
                    throw;
                }
            }
            made = &at->second;
        } else {
            make_list(unique);
        }
        const std::vector<const json*>& list = made->entries;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json& c = *list[i];
            // An entry of a cached expansion is met once per instance of its prefab.
            SharedEntry* entry = made->reused[i] ? &shared_entries[&c] : nullptr;
            // Still null on a first meeting or for an unknown type, so an unknown type is looked
            // up and reported again for each object that has it.
            const TypeInfo* info = entry ? entry->info : nullptr;
            if (!info) {
                auto type = c.is_object() ? c.find("type") : c.end();
                if (type == c.end() || !type->is_string())
                    fail(where(), "every component needs a \"type\"");
                info = Registry::get().find(type->get_ref<const std::string&>());
                if (entry) entry->info = info;
            }
            if (!info) {
                const std::string& name = c["type"].get_ref<const std::string&>();
                collecting([&] { fail(where(), "unknown component type '" + name + "'"); });
                // Needed for when collecting returns after the failure: there is no type to make
                // the component from, so the object goes without it.
                continue;
            }
            auto comp = info->make();
            obj->attach(comp);
            // Only noted here; fill reads the fields later. The entry holds bare pointers to the
            // object, the JSON and the shared entry, so all three must outlive fill.
            pending.push_back({comp, obj.get(), info, &c, entry});
        }
    }
    if (children && is_placement_list(*children)) {
        // Held by the expansion being built, like the JSON children; expand checked that
        // each prefab expands (SceneLoader::generate).
        PlacementReader in(*children);
        for (Placement p; in.next(p);) {
            // Building the nested prefabs may move last_expansion on, but the JSON behind cached
            // stays held, so the pointer is good for the whole call.
            const json* cached = expansion_of(p.prefab);
            if (!cached) fail(where(), "prefab '" + p.prefab + "' could not be expanded");
            Sharing in_cached(*this, true);
            build(*cached, obj.get(), depth + 1, nullptr, nullptr, &p);
        }
    } else if (children) {
        if (!children->is_array()) fail(where(), "'children' is a list");
        // The children an instance recolours (merges_components_only), merged here.
        static const std::vector<std::pair<const json*, const json*>> kNone;
        const auto* recoloured = &kNone;
        if (overrides) {
            // Finds each child named in overrides once per pair of node and overrides. The list
            // stays in use while the children build, and they may add entries of their own, so the
            // map must keep its values in place.
            auto [at, fresh] = recoloured_children.try_emplace({&node, overrides});
            if (fresh)
                for (auto it = overrides->cbegin(); it != overrides->cend(); ++it)
                    at->second.emplace_back(direct_child(node, it.key()), &*it);
            recoloured = &at->second;
        }
        // Children are matched by address, not by name, as direct_child has already settled which
        // one each override means.
        for (auto& ch : *children) {
            const json* over = nullptr;
            for (auto [child, with] : *recoloured)
                if (child == &ch) over = &(*with)["components"];
            // Under a placed instance the recolour comes from recolour_of and is met again on
            // similar placements, so its merged entries are worth remembering too.
            build(ch, obj.get(), depth + 1, nullptr, over, nullptr, placed != nullptr);
        }
    }
    return obj;
}

// Must run after the last build call, with the finished roots: an object missing from them would
// be missing from the name index as well. Components are read in the order build noted them, an
// object's own before those of its children.
void Builder::fill(const std::vector<std::shared_ptr<Object>>& roots) {
    NameIndex names(roots);
    LoadContext ctx;
    ctx.file = label;
    ctx.scene_roots = &roots;
    ctx.names = &names;
    ctx.assets = &assets;
    for (auto& p : pending) {
        ctx.self = p.object;
        ctx.component = p.info->name;
        if (const auto* fields = p.shared ? fields_of(p) : nullptr) {
            for (const SharedEntry::Field& f : *fields) {
                ctx.field = *f.key;
                // Each field is wrapped on its own, so where collecting lets the load go on, a bad
                // field does not keep the next from being read.
                collecting([&] {
                    // No field info marks the "enabled" switch, which belongs to every component
                    // and not to the type's fields.
                    if (!f.info) {
                        if (!f.value->is_boolean()) ctx.fail("expected true or false");
                        p.component->set_enabled(f.value->get<bool>());
                        return;
                    }
                    try {
                        f.info->read(*p.component, *f.value, ctx);
                    } catch (const json::exception& e) {
                        ctx.fail(e.what());
                    }
                });
            }
        } else {
            read_fields(p, ctx);
        }
        // Cleared so that an error from validate is not pinned on the last field read.
        ctx.field = {};
        // Runs straight after this component's own fields, when later ones in pending are still
        // unread, so a validate cannot count on their values.
        if (p.info->validate) {
            collecting([&] {
                std::string err = p.info->validate(*p.component);
                if (!err.empty()) ctx.fail(err);
            });
        }
    }
}


// Looks the fields up on the first meeting and hands the same list to later instances. One unknown
// field gives null for the entry each time, which sends every instance through read_fields, where
// the error is raised with that instance's object.
const std::vector<SharedEntry::Field>* Builder::fields_of(const Pending& p) {
    SharedEntry& e = *p.shared;
    if (!e.looked_at) {
        e.looked_at = true;
        e.all_known = true;
        for (auto item = p.fields->cbegin(); item != p.fields->cend(); ++item) {
            const std::string& k = item.key();
            if (k == "type") continue;
            const FieldInfo* f = k == "enabled" ? nullptr : p.info->find_field(k);
            if (!f && k != "enabled") {
                e.all_known = false;
                e.fields.clear();
                break;
            }
            // Key and value are pointers into the entry's JSON, not copies.
            e.fields.push_back({&k, f, &*item});
        }
    }
    return e.all_known ? &e.fields : nullptr;
}

// The path for entries met once or holding an unknown field, looking each name up as it goes. It
// must treat fields as the loop in fill does, or a component would load differently inside a
// shared prefab.
void Builder::read_fields(const Pending& p, LoadContext& ctx) {
    for (auto& item : p.fields->items()) {
        const std::string& k = item.key();
        const json& v = item.value();
        if (k == "type") continue;
        ctx.field = k;
        // Bindings named in the capture: the web build's compiler predates capturing them.
        collecting([&, &k = k, &v = v] {
            if (k == "enabled") {
                if (!v.is_boolean()) ctx.fail("expected true or false");
                p.component->set_enabled(v.get<bool>());
                return;
            }
            const FieldInfo* f = p.info->find_field(k);
            // The read below counts on ctx.fail not returning, as f is null here.
            if (!f) ctx.fail("unknown field");
            try {
                f->read(*p.component, v, ctx);
            } catch (const json::exception& e) {
                ctx.fail(e.what());
            }
        });
    }
}

}  // namespace qv::scene_json
