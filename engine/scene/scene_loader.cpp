#include "engine/scene/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/json_reader.h"
#include "engine/scene/component.h"
#include "engine/scene/content_json.h"
#include "engine/scene/placement.h"
#include "engine/scene/registry.h"

namespace qv {

// An instance that only places and names its prefab is built straight from the prefab's cached
// expansion, with the instance's own keys read in place of the prefab's; any other instance is
// merged into a copy first. The document, the cache and the copies outlive the build.
struct SceneLoader::Plan {
    struct Instance {
        std::shared_ptr<const nlohmann::json> prefab;  // set: built from this
        nlohmann::json expanded;                       // otherwise: the merged copy
    };
    std::unordered_map<const nlohmann::json*, Instance> instances;
};

namespace {

using json = nlohmann::json;

// Objects nest two JSON levels per child ("children": [{...}]) and fields a few more, so this is
// deeper than any scene or prefab needs, and shallow enough that the recursive copies and walks
// below stay far from the end of the stack on hostile input.
constexpr int kMaxJsonDepth = 4 * SceneLoader::kMaxDepth + 16;

// Iterative, so that measuring a hostile document cannot itself overflow the stack.
bool nested_deeper_than(const json& doc, int limit) {
    std::vector<std::pair<const json*, int>> stack{{&doc, 0}};
    while (!stack.empty()) {
        auto [j, depth] = stack.back();
        stack.pop_back();
        if (!j->is_structured()) continue;
        if (depth >= limit) return true;
        for (const auto& child : *j)
            if (child.is_structured()) stack.emplace_back(&child, depth + 1);
    }
    return false;
}

std::string too_deep(const std::string& label) {
    return label + ": nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
}

// The few generator types, found once: every class registers before main.
const std::vector<const TypeInfo*>& generator_types() {
    static const std::vector<const TypeInfo*> types = [] {
        std::vector<const TypeInfo*> out;
        for (const auto& name : Registry::get().names())
            if (const TypeInfo* info = Registry::get().find(name); info->generate)
                out.push_back(info);
        return out;
    }();
    return types;
}

// The generator components of an object, in its order. Asked of every object of an expansion,
// so it compares with the few generator names rather than looking each type up.
std::vector<std::pair<const TypeInfo*, const json*>> generators_of(const json& node) {
    std::vector<std::pair<const TypeInfo*, const json*>> out;
    auto comps = node.find("components");
    if (comps == node.end() || !comps->is_array()) return out;
    for (const auto& c : *comps) {
        if (!c.is_object()) continue;
        auto type = c.find("type");
        if (type == c.end() || !type->is_string()) continue;
        for (const TypeInfo* info : generator_types())
            if (info->name == type->get_ref<const std::string&>()) out.emplace_back(info, &c);
    }
    return out;
}

bool has_generator(const json& node) {
    return !generators_of(node).empty();
}

// Whether an object or one of its children is a prefab instance or carries a generator: then it
// is expanded before it is built. The document's depth is checked before, so the recursion is
// bounded.
bool uses_prefab(const json& node) {
    if (!node.is_object()) return false;
    if (node.contains("prefab") || has_generator(node)) return true;
    auto kids = node.find("children");
    if (kids == node.end() || !kids->is_array()) return false;
    for (const auto& ch : *kids)
        if (uses_prefab(ch)) return true;
    return false;
}

// A name of a file below a content folder: folders may group prefabs ("levels/CareerLevel1"),
// and nothing climbs out of it.
bool safe_relative_name(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    if (name.find('\\') != std::string::npos || name.find("//") != std::string::npos) return false;
    std::size_t at = 0;
    while (at <= name.size()) {
        auto slash = name.find('/', at);
        std::string part = name.substr(at, slash == std::string::npos ? slash : slash - at);
        if (part == "." || part == ".." || part.empty()) return false;
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return true;
}

struct Pending {
    std::shared_ptr<Component> component;
    Object* object;
    const TypeInfo* info;
    const json* fields;  // in the document being built, which outlives the build
    // The entry lies in a prefab's cached expansion, and so is met again on each instance.
    bool shared = false;
};

// The keys of an object, told apart by length first: the builder and the expansion ask this of
// every key of every object, thousands of times a load.
enum class ObjectKey {
    Name, Tag, Active, Position, Rotation, Scale, Components, Children, Prefab, Overrides, Other
};

ObjectKey object_key(std::string_view k) {
    using K = ObjectKey;
    switch (k.size()) {
    case 3: return k == "tag" ? K::Tag : K::Other;
    case 4: return k == "name" ? K::Name : K::Other;
    case 5: return k == "scale" ? K::Scale : K::Other;
    case 6: return k == "active" ? K::Active : k == "prefab" ? K::Prefab : K::Other;
    case 8:
        return k == "position"   ? K::Position
               : k == "rotation" ? K::Rotation
               : k == "children" ? K::Children
                                 : K::Other;
    case 9: return k == "overrides" ? K::Overrides : K::Other;
    case 10: return k == "components" ? K::Components : K::Other;
    default: return K::Other;
    }
}

// The keys an instance can set without changing its prefab's content.
bool places(ObjectKey k) {
    switch (k) {
    case ObjectKey::Prefab:
    case ObjectKey::Name:
    case ObjectKey::Tag:
    case ObjectKey::Active:
    case ObjectKey::Position:
    case ObjectKey::Rotation:
    case ObjectKey::Scale: return true;
    default: return false;
    }
}

bool places_only(const json& node) {
    for (auto it = node.cbegin(); it != node.cend(); ++it)
        if (!places(object_key(it.key()))) return false;
    return true;
}

bool is_object_key(std::string_view k) {
    return object_key(k) != ObjectKey::Other;
}

// Merges an instance's component list into the prefab's: an entry whose type the prefab has
// overrides that component's fields; any other entry is a component added by the instance.
// The instance's part is a temporary, so its values are moved rather than copied.
void merge_components(json& base, json&& over) {
    std::map<std::string, int> seen;
    for (auto& c : over) {
        std::string type = c.value("type", "");
        int nth = seen[type]++;
        int found = -1, count = 0;
        for (std::size_t i = 0; i < base.size(); ++i)
            if (base[i].value("type", "") == type && count++ == nth) found = static_cast<int>(i);
        if (found < 0) {
            base.push_back(std::move(c));
        } else {
            for (auto& [k, v] : c.items()) base[found][k] = std::move(v);
        }
    }
}

void merge_object(json& base, json&& over) {
    for (auto& [k, v] : over.items()) {
        if (k == "prefab" || k == "overrides") continue;
        if (k == "components") {
            if (!base.contains("components")) base["components"] = json::array();
            merge_components(base["components"], std::move(v));
        } else if (k == "children") {
            if (!base.contains("children")) base["children"] = json::array();
            if (is_placement_list(base["children"]))
                base["children"] = placement_objects(base["children"]);
            for (auto& ch : v) base["children"].push_back(std::move(ch));
        } else {
            base[k] = std::move(v);
        }
    }
}

// Whether a component list merges as merge_components merges it, without a fault: objects each
// with a "type" that is a text.
bool typed_components(const json& list) {
    if (!list.is_array()) return false;
    for (const auto& c : list) {
        if (!c.is_object()) return false;
        auto type = c.find("type");
        if (type == c.end() || !type->is_string()) return false;
    }
    return true;
}

// The child an override path names, as find_child_spec finds it (the last of that name), when
// the path is a single name and the child is no prefab instance; null otherwise, and wherever
// finding it the full way could fault.
const json* direct_child(const json& root, const std::string& path) {
    if (path.empty() || path.find('/') != std::string::npos) return nullptr;
    auto kids = root.find("children");
    if (kids == root.end() || !kids->is_array()) return nullptr;
    const json* found = nullptr;
    for (const auto& ch : *kids) {
        if (!ch.is_object()) return nullptr;
        auto name = ch.find("name");
        if (name == ch.end()) continue;
        if (!name->is_string()) return nullptr;
        if (name->get_ref<const std::string&>() == path) found = &ch;
    }
    return found && !found->contains("prefab") ? found : nullptr;
}


// An instance that places its prefab and gives components to merge, to its root ("components")
// or to some of its direct children ({"overrides": {"Block": {"components": [...]}}}): a town
// recolours hundreds of houses and trees so, a menu gives each of its buttons its own click. Such
// an instance is left for the builder, which merges those components as it builds each object,
// rather than merging a copy of the whole prefab. Only where the merge cannot fault.
bool merges_components_only(const json& node, const json& prefab_root) {
    const json *overrides = nullptr, *components = nullptr;
    for (auto it = node.cbegin(); it != node.cend(); ++it) {
        const ObjectKey k = object_key(it.key());
        if (k == ObjectKey::Overrides)
            overrides = &*it;
        else if (k == ObjectKey::Components)
            components = &*it;
        else if (!places(k))
            return false;
    }
    if (!overrides && !components) return false;
    if (components) {
        if (!typed_components(*components) || has_generator(node)) return false;
        auto own = prefab_root.find("components");
        if (own != prefab_root.end() && !typed_components(*own)) return false;
    }
    if (!overrides) return true;
    if (!overrides->is_object() || overrides->empty()) return false;
    for (auto it = overrides->cbegin(); it != overrides->cend(); ++it) {
        const json& over = *it;
        if (!over.is_object() || over.size() != 1) return false;
        auto comps = over.find("components");
        if (comps == over.end() || !typed_components(*comps) || has_generator(over)) return false;
        const json* child = direct_child(prefab_root, it.key());
        if (!child) return false;
        auto own = child->find("components");
        if (own != child->end() && !typed_components(*own)) return false;
    }
    return true;
}

// materialize merges a child that is a prefab instance left for the builder, so that a path
// can go on into it.
json* find_child_spec(json& node, const std::string& path,
                      const std::function<void(json&)>& materialize) {
    json* at = &node;
    std::size_t begin = 0;
    // Split as getline would: no part after a closing '/'.
    while (begin < path.size()) {
        const std::size_t slash = std::min(path.find('/', begin), path.size());
        const std::string_view part(path.data() + begin, slash - begin);
        begin = slash + 1;
        if (at != &node && at->contains("prefab")) materialize(*at);
        json* next = nullptr;
        if (auto kids = at->find("children"); kids != at->end() && is_placement_list(*kids))
            *kids = placement_objects(*kids);
        if (at->contains("children"))
            for (auto& ch : (*at)["children"])
                if (auto n = ch.find("name"); n != ch.end() && n->is_string()
                                                  ? n->get_ref<const std::string&>() == part
                                                  : ch.value("name", "") == part)
                    next = &ch;
        if (!next) return nullptr;
        at = next;
    }
    return at;
}

struct Builder {
    const std::string& label;
    const AssetLibrary& assets;
    const SceneLoader::Plan* plan = nullptr;
    std::vector<Pending> pending;
    std::vector<std::string>* faults = nullptr;  // see SceneLoader::collect_faults
    // The cached expansion of a prefab, for the instances an expansion left to be built from it
    // (SceneLoader::expand); null when it has none.
    std::function<std::shared_ptr<const json>(const std::string&)> expansion;
    // The expansions asked for so far, by prefab name: a level places the same few pieces
    // hundreds of times. Held until fill is done, which reads their fields.
    std::unordered_map<std::string, std::shared_ptr<const json>> held;
    // The recoloured components built, likewise held for fill, by the component and the fields
    // merged into it: a town recolours hundreds of houses with a few materials.
    std::vector<std::unique_ptr<json>> merged_components;
    std::map<std::pair<const json*, const json*>, const json*> merged_by;
    // Whether the node being built lies in a prefab's cached expansion; set while one is built.
    bool shared = false;
    struct Sharing {
        Sharing(Builder& b, bool on) : b(b), was(b.shared) { b.shared = on; }
        ~Sharing() { b.shared = was; }
        Builder& b;
        bool was;
    };
    // The type of each shared component entry met, by the entry.
    std::unordered_map<const json*, const TypeInfo*> types;
    // The fields of each shared component entry met whose keys are all known, by the entry, with
    // the field each key fills (null: "enabled"), in the entry's order.
    struct Field {
        const std::string* key;
        const FieldInfo* info;
        const json* value;
    };
    std::unordered_map<const json*, std::vector<Field>> known_fields;

    // The overrides a placed instance's recolour stands for (placement_object), one per child
    // and material, held for fill too.
    std::map<std::pair<std::string, std::string>, json> recolours;

    // Merges as merge_components does, into a list of the node's components: an entry whose type
    // the list has overrides that component's fields in a copy, any other entry is added. Both
    // lists are typed (merges_components_only), so an added entry is never matched by a later one.
    void recolour_components(std::vector<const json*>& list, const json& over) {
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
            const json*& held_merge = merged_by[{list[found], &c}];
            if (!held_merge) {
                json& merged =
                    *merged_components.emplace_back(std::make_unique<json>(*list[found]));
                for (auto it = c.cbegin(); it != c.cend(); ++it) merged[it.key()] = *it;
                held_merge = &merged;
            }
            list[found] = held_merge;
        }
    }

    const json* expansion_of(const std::string& prefab) {
        auto it = held.find(prefab);
        if (it == held.end()) it = held.emplace(prefab, expansion(prefab)).first;
        return it->second.get();
    }

    [[noreturn]] void fail(const std::string& where, const std::string& msg) {
        throw SceneError(label + ": " + where + ": " + msg);
    }
    // Runs step; a fault it raises is collected when faults are, else thrown.
    template <class Step>
    void collecting(Step&& step) {
        if (!faults) return step();
        try {
            step();
        } catch (const SceneError& e) {
            faults->push_back(e.what());
        }
    }

    const json* recolour_of(const Placement& p) {
        if (p.recolour_child.empty()) return nullptr;
        json& over = recolours[{p.recolour_child, p.recolour_material}];
        if (over.is_null()) over = std::move(placement_object(p)["overrides"]);
        return &over;
    }

    // own: a prefab instance whose name, tag, active and transform replace those of node.
    // recolour: components merged into node's as merge_components would (merges_components_only).
    // placed: likewise an instance, placed by a generator (place), node its prefab's expansion.
    // shared_recolour: recolour is a placed instance's (recolour_of), met again on its like.
    std::shared_ptr<Object> build(const json& node, Object* parent, int depth,
                                  const json* own = nullptr, const json* recolour = nullptr,
                                  const Placement* placed = nullptr,
                                  bool shared_recolour = false) {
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
        // The object's keys in one pass; an instance's own keys then replace the placing ones.
        const json *name_key = nullptr, *tag = nullptr, *active = nullptr, *position = nullptr,
                   *rotation = nullptr, *scale = nullptr, *components = nullptr,
                   *children = nullptr, *overrides = nullptr, *own_components = nullptr;
        bool unknown = false;
        auto take = [&](const json& from, bool all) {
            for (auto it = from.cbegin(); it != from.cend(); ++it) {
                const json* v = &*it;
                switch (object_key(it.key())) {
                case ObjectKey::Name: name_key = v; break;
                case ObjectKey::Tag: tag = v; break;
                case ObjectKey::Active: active = v; break;
                case ObjectKey::Position: position = v; break;
                case ObjectKey::Rotation: rotation = v; break;
                case ObjectKey::Scale: scale = v; break;
                case ObjectKey::Components:
                    (all ? components : own_components) = v;
                    break;
                case ObjectKey::Children:
                    if (all) children = v;
                    break;
                case ObjectKey::Overrides:
                    if (!all) overrides = v;
                    break;
                case ObjectKey::Prefab: break;
                case ObjectKey::Other: unknown = unknown || all; break;
                }
            }
        };
        take(node, true);
        if (own) take(*own, false);
        if (placed) {
            name_key = nullptr;
            overrides = recolour_of(*placed);
        }
        if (name_key && !name_key->is_string())
            fail(parent ? "object '" + parent->path() + "'" : "objects", "\"name\" is a text");
        auto obj = std::make_shared<Object>(placed     ? placed->name
                                            : name_key ? name_key->get<std::string>()
                                                       : "Object");
        if (parent) parent->add_child(obj);
        // Only an error needs the path.
        auto where = [&] { return "object '" + obj->path() + "'"; };
        if (depth > SceneLoader::kMaxDepth) fail(where(), "objects nested too deeply");
        // Named entries, not a structured binding: clang's lambdas cannot capture one.
        if (unknown) {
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
                obj->transform().set_local_euler_angles(
                    placed_vec("rotation", placed->rotation, rotation, {0, 0, 0}));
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
            fail(where(), e.what());
        }
        // An instance's own components merge into its prefab root's (merges_components_only).
        if (own_components) recolour = own_components;
        if (components || recolour) {
            if (components && !components->is_array()) fail(where(), "'components' is a list");
            std::vector<const json*> list;
            if (components)
                for (auto& c : *components) list.push_back(&c);
            const std::size_t written = list.size();
            if (recolour) recolour_components(list, *recolour);
            for (std::size_t i = 0; i < list.size(); ++i) {
                const json& c = *list[i];
                // Written in the shared node, or a placed instance's recolour of it.
                const bool reused =
                    shared &&
                    ((i < written && list[i] == &(*components)[i]) || shared_recolour);
                // An entry of a cached expansion is met once per instance of its prefab.
                const TypeInfo** known = reused ? &types[&c] : nullptr;
                const TypeInfo* info = known ? *known : nullptr;
                if (!info) {
                    auto type = c.is_object() ? c.find("type") : c.end();
                    if (type == c.end() || !type->is_string())
                        fail(where(), "every component needs a \"type\"");
                    info = Registry::get().find(type->get_ref<const std::string&>());
                    if (known) *known = info;
                }
                if (!info) {
                    const std::string& name = c["type"].get_ref<const std::string&>();
                    collecting([&] { fail(where(), "unknown component type '" + name + "'"); });
                    continue;
                }
                auto comp = info->make();
                obj->attach(comp);
                pending.push_back({comp, obj.get(), info, &c, reused});
            }
        }
        if (children && is_placement_list(*children)) {
            // Held by the expansion being built, like the JSON children; expand checked that
            // each prefab expands (SceneLoader::generate).
            for (const Placement& p : read_placements(*children)) {
                const json* cached = expansion_of(p.prefab);
                if (!cached) fail(where(), "prefab '" + p.prefab + "' could not be expanded");
                Sharing in_cached(*this, true);
                build(*cached, obj.get(), depth + 1, nullptr, nullptr, &p);
            }
        } else if (children) {
            if (!children->is_array()) fail(where(), "'children' is a list");
            // The children an instance recolours (merges_components_only), merged here.
            std::vector<std::pair<const json*, const json*>> recoloured;
            if (overrides)
                for (auto it = overrides->cbegin(); it != overrides->cend(); ++it)
                    recoloured.emplace_back(direct_child(node, it.key()), &*it);
            for (auto& ch : *children) {
                const json* over = nullptr;
                for (auto [child, with] : recoloured)
                    if (child == &ch) over = &(*with)["components"];
                build(ch, obj.get(), depth + 1, nullptr, over, nullptr, placed != nullptr);
            }
        }
        return obj;
    }

    void fill(const std::vector<std::shared_ptr<Object>>& roots) {
        NameIndex names(roots);
        LoadContext ctx;
        ctx.file = label;
        ctx.scene_roots = &roots;
        ctx.names = &names;
        ctx.assets = &assets;
        for (auto& p : pending) {
            ctx.self = p.object;
            ctx.component = p.info->name;
            if (const std::vector<Field>* fields = p.shared ? fields_of(p) : nullptr) {
                for (const Field& f : *fields) {
                    ctx.field = *f.key;
                    collecting([&] {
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
            ctx.field.clear();
            if (p.info->validate) {
                collecting([&] {
                    std::string err = p.info->validate(*p.component);
                    if (!err.empty()) ctx.fail(err);
                });
            }
        }
    }

    // The fields of p's entry when every key of it is known, resolved once per entry.
    const std::vector<Field>* fields_of(const Pending& p) {
        auto it = known_fields.find(p.fields);
        if (it != known_fields.end()) return &it->second;
        std::vector<Field> fields;
        for (auto item = p.fields->cbegin(); item != p.fields->cend(); ++item) {
            const std::string& k = item.key();
            if (k == "type") continue;
            const FieldInfo* f = k == "enabled" ? nullptr : p.info->find_field(k);
            if (!f && k != "enabled") return nullptr;
            fields.push_back({&k, f, &*item});
        }
        return &known_fields.emplace(p.fields, std::move(fields)).first->second;
    }

    // Reads p's fields one by one, naming an unknown one.
    void read_fields(const Pending& p, LoadContext& ctx) {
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
                if (!f) ctx.fail("unknown field");
                try {
                    f->read(*p.component, v, ctx);
                } catch (const json::exception& e) {
                    ctx.fail(e.what());
                }
            });
        }
    }
};

}  // namespace

SceneLoader::SceneLoader(std::filesystem::path content_dir, const AssetLibrary& assets)
    : content_dir_(std::move(content_dir)), assets_(assets) {}

json SceneLoader::read_json(const std::filesystem::path& file) {
    const JsonLimits limits{.max_bytes = kMaxFileBytes, .max_depth = kMaxJsonDepth,
                            .hand_edited = true};
    try {
        // A file that reads plainly is parsed the quick way; the general reader reads any other,
        // and the text the quick way gives up on, so every fault is named as it always was.
        std::error_code ec;
        if (!std::filesystem::is_directory(file, ec)) {
            const auto size = std::filesystem::file_size(file, ec);
            std::ifstream in;
            if (!ec && size <= kMaxFileBytes) in.open(file, std::ios::binary);
            std::string text(in.is_open() ? static_cast<std::size_t>(size) : 0, '\0');
            if (in.is_open() && in.read(text.data(), static_cast<std::streamsize>(size))) {
                if (auto doc = parse_content_json(text, kMaxJsonDepth)) return std::move(*doc);
                return parse_json_text(text, file.string(), limits);
            }
        }
        return read_json_file(file, limits);
    } catch (const JsonReadError& e) {
        throw SceneError(e.what());
    }
}

void SceneLoader::forget_prefabs() {
    std::lock_guard lock(prefab_mutex_);
    prefabs_.clear();
    expanded_.clear();
}

std::shared_ptr<const json> SceneLoader::prefab_file(const std::string& name,
                                                     const std::string& label) const {
    std::lock_guard lock(prefab_mutex_);
    auto it = prefabs_.find(name);
    if (it != prefabs_.end() && it->second) return it->second;
    if (!safe_relative_name(name)) throw SceneError(label + ": bad prefab name '" + name + "'");
    auto file = content_dir_ / "prefabs" / (name + ".json");
    if (!std::filesystem::exists(file))
        throw SceneError(label + ": no prefab named '" + name + "' (" + file.string() + ")");
    auto doc = std::make_shared<json>(read_json(file));
    prefabs_.insert_or_assign(name, doc);
    return doc;
}

// Replaces prefab instances by the prefab's content with the instance's overrides, recursively.
// Each part of the document is copied once: an object's own keys, then its children one by one
// (copying an object whole and then its children again made deep trees quadratic).
namespace {
// The prefabs being expanded around a node, outermost first, as its label names them ("prefab A
// (prefab B)", "Level.json (prefab A)").
std::vector<std::string> prefab_chain(const std::string& label) {
    std::vector<std::string> chain;
    constexpr std::string_view kMark = "prefab ";
    for (std::size_t at = label.find(kMark); at != std::string::npos;
         at = label.find(kMark, at + 1)) {
        if (at > 0 && label[at - 1] != '(' && label[at - 1] != ' ') continue;
        const std::size_t begin = at + kMark.size();
        const std::size_t end = label.find(')', begin);
        chain.push_back(label.substr(begin, end == std::string::npos ? end : end - begin));
    }
    return chain;
}
}  // namespace

json SceneLoader::expand(json node, const std::string& label, int depth, int* reach,
                         bool defer) const {
    return expand(std::move(node), label, prefab_chain(label), depth, reach, defer);
}

json SceneLoader::expand(json node, const std::string& label, const Chain& chain, int depth,
                         int* reach, bool defer) const {
    if (depth > kMaxDepth) throw SceneError(label + ": objects or prefabs nested too deeply");
    if (reach) *reach = std::max(*reach, depth);
    if (!node.is_object()) throw SceneError(label + ": an object must be a JSON object");
    // node is this call's own copy, so its parts move on rather than being copied again: a
    // generated level hands over a thousand pieces.
    auto expand_children = [&](json& kids) {
        json out = json::array();
        out.get_ref<json::array_t&>().reserve(kids.size());
        for (auto& ch : kids)
            out.push_back(expand(std::move(ch), label, chain, depth + 1, reach, true));
        return out;
    };
    if (node.contains("prefab")) {
        if (!node["prefab"].is_string()) throw SceneError(label + ": \"prefab\" is a name");
        std::string name = node["prefab"].get<std::string>();
        // A prefab that contains itself, however far down, would only end at the depth limit.
        if (auto loop = std::find(chain.begin(), chain.end(), name); loop != chain.end()) {
            std::string cycle;
            for (auto it = loop; it != chain.end(); ++it) cycle += *it + " -> ";
            throw SceneError(label + ": prefab cycle: " + cycle + name);
        }
        // An instance that only places its prefab stays as it is: the builder builds it from the
        // prefab's cached expansion, which is far cheaper than a merged copy for each instance.
        if (defer && places_only(node)) {
            Expanded cached = expanded_prefab(name, label);
            if (cached.node && depth + 1 + cached.reach <= kMaxDepth) {
                if (reach) *reach = std::max(*reach, depth + 1 + cached.reach);
                return node;
            }
        }
        if (defer && (node.contains("overrides") || node.contains("components"))) {
            Expanded cached = expanded_prefab(name, label);
            if (cached.node && depth + 1 + cached.reach <= kMaxDepth &&
                merges_components_only(node, *cached.node)) {
                if (reach) *reach = std::max(*reach, depth + 1 + cached.reach);
                return node;
            }
        }
        // A prefab met before is copied from its expansion rather than expanded again: a level
        // places hundreds of the same few pieces. The full way reports a prefab's faults.
        json out;
        Expanded cached = expanded_prefab(name, label);
        if (cached.node && depth + 1 + cached.reach <= kMaxDepth) {
            out = *cached.node;
            if (reach) *reach = std::max(*reach, depth + 1 + cached.reach);
        } else {
            Chain inner = chain;
            inner.push_back(name);
            out = expand(prefab_json(name, label), label + " (prefab " + name + ")", inner,
                         depth + 1, reach, true);
        }
        if (node.contains("overrides")) {
            if (!node["overrides"].is_object())
                throw SceneError(label + ": \"overrides\" maps child paths to object keys");
            for (auto& [path, over] : node["overrides"].items()) {
                json* child = find_child_spec(out, path, [&](json& deferred) {
                    deferred = expand(std::move(deferred), label, chain, depth + 2, nullptr, false);
                });
                if (!child)
                    throw SceneError(label + ": prefab " + name + " has no child '" + path + "'");
                merge_object(*child, expand(std::move(over), label, chain, depth + 1, reach, true));
            }
        }
        json rest = json::object();
        for (auto& [k, v] : node.items()) {
            if (k == "prefab" || k == "overrides") continue;
            rest[k] = k == "children" ? expand_children(v) : std::move(v);
        }
        merge_object(out, std::move(rest));
        return out;
    }
    // A part with no prefab anywhere in it is kept whole.
    if (!uses_prefab(node)) return node;
    if (has_generator(node)) generate(node, label, chain, depth, reach);
    for (auto& [k, v] : node.items())
        if (k == "children" && v.is_array()) v = expand_children(v);
    return node;
}

void SceneLoader::generate(json& node, const std::string& label, const Chain& chain, int depth,
                           int* reach) const {
    for (auto [info, fields] : generators_of(node)) {
        GenerateContext ctx;
        ctx.compact = true;
        ctx.where = label + ": object '" + node.value("name", std::string("Object")) +
                    "': component '" + info->name + "'";
        ctx.read_content = [this, &ctx](const std::string& relative) {
            if (!safe_relative_name(relative)) ctx.fail("", "bad content path '" + relative + "'");
            return read_json(content_dir_ / relative);
        };
        // The generator may add to the component list it reads from.
        json own = *fields;
        try {
            info->generate(node, own, ctx);
        } catch (const json::exception& e) {
            ctx.fail("", e.what());
        }
    }
    // The instances a generator placed in compact lists (place) are built from their prefabs'
    // cached expansions, as expand leaves an instance that only places its prefab or recolours
    // a child. Where one of them could not be left so, its list is written out as the objects
    // it stands for, which expand then takes the full way, with the errors that way names.
    auto kids = node.find("children");
    if (kids == node.end() || !kids->is_array()) return;
    // One instance of each kind stands for all: whether it is left depends on its prefab and on
    // the child it recolours, not on its name, placing or material.
    std::map<std::pair<std::string, std::string>, int> kinds;  // -> how deep it reaches, or -1
    for (json& group : *kids) {
        auto list = group.is_object() ? group.find("children") : group.end();
        if (list == group.end() || !is_placement_list(*list)) continue;
        // The group is at depth + 1, its instances at depth + 2.
        const int at = depth + 2;
        bool left = true;
        int deepest = 0;
        for (const Placement& p : read_placements(*list)) {
            auto [kind, fresh] = kinds.try_emplace({p.prefab, p.recolour_child}, -1);
            if (fresh && std::find(chain.begin(), chain.end(), p.prefab) == chain.end()) {
                Expanded cached = expanded_prefab(p.prefab, label);
                const json instance = placement_object(p);
                if (cached.node && at + 1 + cached.reach <= kMaxDepth &&
                    (p.recolour_child.empty() ? places_only(instance)
                                              : merges_components_only(instance, *cached.node)))
                    kind->second = at + 1 + cached.reach;
            }
            if (kind->second < 0) {
                left = false;
                break;
            }
            deepest = std::max(deepest, kind->second);
        }
        if (!left) {
            *list = placement_objects(*list);
        } else if (reach) {
            *reach = std::max(*reach, deepest);
        }
    }
}

std::function<std::shared_ptr<const json>(const std::string&)> SceneLoader::builder_expansion()
    const {
    return [this](const std::string& name) {
        return expanded_prefab(name, "prefab " + name).node;
    };
}

SceneLoader::Expanded SceneLoader::expanded_prefab(const std::string& name,
                                                   const std::string& label) const {
    {
        std::lock_guard lock(prefab_mutex_);
        auto it = expanded_.find(name);
        if (it != expanded_.end()) return it->second;
    }
    // A prefab that holds itself is met again while it is expanded; the full way reports it.
    thread_local std::set<std::pair<const SceneLoader*, std::string>> expanding;
    const auto key = std::make_pair(this, name);
    if (expanding.count(key)) return {};
    // Its errors are the ones expand would give.
    const std::shared_ptr<const json> raw = prefab_file(name, label);
    Expanded e;
    expanding.insert(key);
    if (raw->is_object() && !uses_prefab(*raw)) {
        // Expanding it would give a copy of it as it is: most prefabs are such pieces.
        e.node = raw;
    } else {
        // The expansion takes the file's document when no one else holds it, rather than a
        // copy: a level's or a HUD's is no longer needed as read.
        json doc;
        {
            std::lock_guard lock(prefab_mutex_);
            auto it = prefabs_.find(name);
            if (it != prefabs_.end() && it->second == raw && raw.use_count() == 2) {
                doc = std::move(*it->second);
                it->second.reset();
            }
        }
        if (doc.is_null()) doc = *raw;
        try {
            // The root is merged whatever it is, so that an instance of it builds from its
            // content.
            e.node = std::make_shared<const json>(
                expand(std::move(doc), "prefab " + name, 0, &e.reach, /*defer=*/false));
        } catch (const std::exception&) {
            e = {};  // kept: a faulty prefab is not expanded again on each of its instances
        }
    }
    expanding.erase(key);
    // Another load may have expanded it meanwhile; either copy is the same.
    std::lock_guard lock(prefab_mutex_);
    return expanded_.emplace(name, std::move(e)).first->second;
}

// Walks node as expand does and in the same order, so that the first error is the one expand
// would raise, without copying the parts that are not merged.
void SceneLoader::plan(const json& node, const std::string& label, int depth, Plan& out) const {
    if (depth > kMaxDepth) throw SceneError(label + ": objects or prefabs nested too deeply");
    if (!node.is_object()) throw SceneError(label + ": an object must be a JSON object");
    if (node.contains("prefab")) {
        const json& name = node["prefab"];
        if (name.is_string() && places_only(node)) {
            Expanded e = expanded_prefab(name.get_ref<const std::string&>(), label);
            // expand would take the prefab at depth + 1, and fail past the deepest limit.
            if (e.node && depth + 1 + e.reach <= kMaxDepth) {
                out.instances[&node].prefab = std::move(e.node);
                return;
            }
        } else if (name.is_string() && (node.contains("components") || node.contains("overrides"))) {
            // As expand would: a cycle is reported before the prefab is looked at.
            const std::string& prefab = name.get_ref<const std::string&>();
            const Chain chain = prefab_chain(label);
            if (std::find(chain.begin(), chain.end(), prefab) == chain.end()) {
                Expanded e = expanded_prefab(prefab, label);
                if (e.node && depth + 1 + e.reach <= kMaxDepth &&
                    merges_components_only(node, *e.node)) {
                    out.instances[&node].prefab = std::move(e.node);
                    return;
                }
            }
        }
        out.instances[&node].expanded = expand(node, label, depth);
        return;
    }
    if (!uses_prefab(node)) return;
    if (has_generator(node)) {
        out.instances[&node].expanded = expand(node, label, depth);
        return;
    }
    for (auto& [k, v] : node.items())
        if (k == "children" && v.is_array())
            for (auto& ch : v) plan(ch, label, depth + 1, out);
}

std::unique_ptr<Scene> SceneLoader::load_file(const std::filesystem::path& file,
                                              std::string scene_name,
                                              const std::function<void(float)>& progress) const {
    if (progress) progress(0.05f);
    json doc = read_json(file);
    if (progress) progress(0.3f);
    // read_json has measured the document already.
    return build_scene(doc, file.string(), std::move(scene_name), progress);
}

std::unique_ptr<Scene> SceneLoader::load_json(const json& doc, const std::string& label,
                                              std::string scene_name,
                                              const std::function<void(float)>& progress) const {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        throw SceneError(label + ": a scene is {\"objects\": [...]}");
    if (nested_deeper_than(doc, kMaxJsonDepth)) throw SceneError(too_deep(label));
    return build_scene(doc, label, std::move(scene_name), progress);
}

std::unique_ptr<Scene> SceneLoader::build_scene(const json& doc, const std::string& label,
                                                std::string scene_name,
                                                const std::function<void(float)>& progress) const {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        throw SceneError(label + ": a scene is {\"objects\": [...]}");
    for (auto& [k, v] : doc.items())
        if (k != "objects" && k != "comment") throw SceneError(label + ": unknown key '" + k + "'");
    auto scene = std::make_unique<Scene>(std::move(scene_name));
    // Objects are built straight from the document, prefab instances as the plan says. The plan
    // is kept until the end: fields are read after every object is built.
    Plan instances;
    Builder b{label, assets_, &instances, {}, faults_, builder_expansion()};
    const auto& objects = doc["objects"];
    std::size_t n = 0;
    for (auto& node : objects) {
        if (uses_prefab(node)) {
            try {
                plan(node, label, 0, instances);
            } catch (const json::exception& e) {
                // Merging a prefab with an instance of the wrong shape (a "name" or "type" that
                // is not a text, a child that is not an object).
                SceneError fault(label + ": " + e.what());
                if (!faults_) throw fault;
                faults_->push_back(fault.what());
                continue;
            } catch (const SceneError& e) {
                // A check goes on with the other objects; references to this one will fail too.
                if (!faults_) throw;
                faults_->push_back(e.what());
                continue;
            }
        }
        scene->add_root(b.build(node, nullptr, 0));
        if (progress) progress(0.3f + 0.4f * static_cast<float>(++n) / objects.size());
    }
    b.fill(scene->roots());
    if (progress) progress(0.9f);
    return scene;
}

std::shared_ptr<Object> SceneLoader::build_prefab(const std::string& prefab) const {
    std::string label = "prefab " + prefab;
    Expanded cached = expanded_prefab(prefab, label);
    json node;
    if (!cached.node || 1 + cached.reach > kMaxDepth) {
        // Expanding its content again gives the error. Its content, not an instance of it: the
        // label already names the prefab, and an instance under it would be taken for the prefab
        // holding itself. Depth 1, as for an instance.
        try {
            node = expand(prefab_json(prefab, label), label, 1);
        } catch (const json::exception& e) {
            throw SceneError(label + ": " + e.what());
        }
    }
    Builder b{label, assets_, nullptr, {}, faults_, builder_expansion()};
    auto root = b.build(node.is_null() ? *cached.node : node, nullptr, 0);
    std::vector<std::shared_ptr<Object>> roots{root};
    b.fill(roots);
    return root;
}

}  // namespace qv
