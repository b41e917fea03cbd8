// Prefab expansion: a scene's prefab instances and generators replaced by the objects they stand
// for, each prefab expanded once per loader and cached, and the plan that tells the builder which
// instances it builds straight from a cached expansion.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/placement.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_json.h"
#include "engine/scene/scene_loader.h"

namespace qv {

namespace scene_json {

std::size_t& objects_counted() {
    thread_local std::size_t counted = 0;
    return counted;
}

namespace {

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

}  // namespace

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

bool uses_prefab(const json& node) {
    if (!node.is_object()) return false;
    if (node.contains("prefab") || has_generator(node)) return true;
    auto kids = node.find("children");
    if (kids == node.end() || !kids->is_array()) return false;
    for (const auto& ch : *kids)
        if (uses_prefab(ch)) return true;
    return false;
}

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

}  // namespace scene_json

using namespace scene_json;

namespace {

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

void add_objects(std::size_t n, const std::string& label, const std::string& prefab) {
    std::size_t& counted = objects_counted();
    counted += n;
    if (counted > SceneLoader::kMaxObjects)
        throw SceneError(label + (prefab.empty() ? std::string() : ": prefab '" + prefab + "'") +
                         ": the load builds more than " +
                         std::to_string(SceneLoader::kMaxObjects) +
                         " objects (prefabs placing prefabs many times over?)");
}

// The objects of a part with no prefab in it, as it is built.
std::size_t objects_in(const json& node) {
    std::size_t n = 0;
    std::vector<const json*> stack{&node};
    while (!stack.empty()) {
        const json* at = stack.back();
        stack.pop_back();
        ++n;
        if (!at->is_object()) continue;
        auto kids = at->find("children");
        if (kids == at->end() || !kids->is_array()) continue;
        for (const auto& ch : *kids) stack.push_back(&ch);
    }
    return n;
}

}  // namespace

void SceneLoader::forget_prefabs() {
    std::lock_guard lock(prefab_mutex_);
    prefabs_.clear();
    expanded_.clear();
    file_hashes_.clear();
    scenes_seen_.clear();
}

SceneLoader::Uses*& SceneLoader::current_uses() {
    thread_local Uses* uses = nullptr;
    return uses;
}

json SceneLoader::read_content_file(const std::filesystem::path& file,
                                    const std::string& relative) const {
    std::uint64_t hash = 0;
    json doc = read_json(file, &hash);
    if (hash) {
        std::lock_guard lock(prefab_mutex_);
        file_hashes_[relative] = hash;
    }
    return doc;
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
    std::uint64_t hash = 0;
    auto doc = std::make_shared<json>(read_json(file, &hash));
    if (hash) file_hashes_["prefabs/" + name + ".json"] = hash;
    prefabs_.insert_or_assign(name, doc);
    return doc;
}

// Replaces prefab instances by the prefab's content with the instance's overrides, recursively.
// Each part of the document is copied once: an object's own keys, then its children one by one
// (copying an object whole and then its children again made deep trees quadratic).
json SceneLoader::expand(json node, const std::string& label, int depth, int* reach,
                         bool defer) const {
    return expand(std::move(node), label, prefab_chain(label), depth, reach, defer);
}

json SceneLoader::expand(json node, const std::string& label, const Chain& chain, int depth,
                         int* reach, bool defer) const {
    if (depth > kMaxDepth) throw SceneError(label + ": objects or prefabs nested too deeply");
    if (reach) *reach = std::max(*reach, depth);
    if (!node.is_object()) throw SceneError(label + ": an object must be a JSON object");
    static const std::string kScene;  // no prefab around the node
    const std::string& within = chain.empty() ? kScene : chain.back();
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
            Expanded cached = expanded_prefab(name, label, depth + 1);
            if (cached.node && depth + 1 + cached.reach <= kMaxDepth) {
                if (reach) *reach = std::max(*reach, depth + 1 + cached.reach);
                add_objects(cached.objects, label, name);
                return node;
            }
        }
        if (defer && (node.contains("overrides") || node.contains("components"))) {
            Expanded cached = expanded_prefab(name, label, depth + 1);
            if (cached.node && depth + 1 + cached.reach <= kMaxDepth &&
                merges_components_only(node, *cached.node)) {
                if (reach) *reach = std::max(*reach, depth + 1 + cached.reach);
                add_objects(cached.objects, label, name);
                return node;
            }
        }
        // A prefab met before is copied from its expansion rather than expanded again: a level
        // places hundreds of the same few pieces. The full way reports a prefab's faults.
        json out;
        Expanded cached = expanded_prefab(name, label, depth + 1);
        if (cached.node && depth + 1 + cached.reach <= kMaxDepth) {
            add_objects(cached.objects, label, name);  // before the copy is made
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
            // Paths name children by the prefab's names, so an override may rename its child:
            // the deeper paths go first, before a rename above them would hide them.
            std::vector<std::pair<std::string, json*>> by_depth;
            for (auto& [path, over] : node["overrides"].items()) by_depth.emplace_back(path, &over);
            std::stable_sort(by_depth.begin(), by_depth.end(), [](const auto& a, const auto& b) {
                return std::count(a.first.begin(), a.first.end(), '/') >
                       std::count(b.first.begin(), b.first.end(), '/');
            });
            for (auto& [path, over_ptr] : by_depth) {
                json& over = *over_ptr;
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
    if (!uses_prefab(node)) {
        add_objects(objects_in(node), label, within);
        return node;
    }
    add_objects(1, label, within);
    if (has_generator(node)) generate(node, label, chain, depth, reach);
    for (auto& [k, v] : node.items())
        if (k == "children" && v.is_array()) v = expand_children(v);
    return node;
}

void SceneLoader::generate(json& node, const std::string& label, const Chain& chain, int depth,
                           int* reach) const {
    const auto generators = generators_of(node);
    // Two of one kind would write the same objects twice over, one copy on top of the other.
    for (std::size_t i = 1; i < generators.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (generators[i].first == generators[j].first)
                throw SceneError(label + ": object '" + node.value("name", std::string("Object")) +
                                 "': component '" + generators[i].first->name +
                                 "': an object carries one " + generators[i].first->name +
                                 ", and this one has two");
    for (auto [info, fields] : generators) {
        GenerateContext ctx;
        ctx.compact = true;
        ctx.where = label + ": object '" + node.value("name", std::string("Object")) +
                    "': component '" + info->name + "'";
        ctx.read_content = [this, &ctx](const std::string& relative) {
            if (!safe_relative_name(relative)) ctx.fail("", "bad content path '" + relative + "'");
            if (Uses* uses = current_uses()) uses->reads.insert(relative);
            return read_content_file(content_dir_ / relative, relative);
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
    struct Kind {
        int reach = -1;  // how deep it reaches, or -1: not left so
        std::size_t objects = 0;
    };
    std::map<std::pair<std::string, std::string>, Kind> kinds;
    for (json& group : *kids) {
        auto list = group.is_object() ? group.find("children") : group.end();
        if (list == group.end() || !is_placement_list(*list)) continue;
        // The group is at depth + 1, its instances at depth + 2.
        const int at = depth + 2;
        bool left = true;
        int deepest = 0;
        std::size_t objects = 0;
        for (const Placement& p : read_placements(*list)) {
            auto [kind, fresh] = kinds.try_emplace({p.prefab, p.recolour_child});
            if (fresh && std::find(chain.begin(), chain.end(), p.prefab) == chain.end()) {
                Expanded cached = expanded_prefab(p.prefab, label, at + 1);
                const json instance = placement_object(p);
                if (cached.node && at + 1 + cached.reach <= kMaxDepth &&
                    (p.recolour_child.empty() ? places_only(instance)
                                              : merges_components_only(instance, *cached.node)))
                    kind->second = {at + 1 + cached.reach, cached.objects};
            }
            if (kind->second.reach < 0) {
                left = false;
                break;
            }
            deepest = std::max(deepest, kind->second.reach);
            objects += kind->second.objects;
        }
        if (!left) {
            *list = placement_objects(*list);
        } else {
            if (reach) *reach = std::max(*reach, deepest);
            add_objects(objects, label, chain.empty() ? std::string() : chain.back());
        }
    }
}

std::function<std::shared_ptr<const json>(const std::string&)> SceneLoader::builder_expansion()
    const {
    return [this](const std::string& name) {
        return expanded_prefab(name, "prefab " + name, 1).node;
    };
}

SceneLoader::Expanded SceneLoader::expanded_prefab(const std::string& name,
                                                   const std::string& label, int at) const {
    if (Uses* uses = current_uses()) uses->prefabs.insert(name);
    {
        std::lock_guard lock(prefab_mutex_);
        auto it = expanded_.find(name);
        if (it != expanded_.end()) return it->second;
    }
    // How deep the expansion now being made sits below the outermost one on this thread: a
    // prefab's expansion runs inside the expansion of the one placing it.
    thread_local int chain_depth = 0;
    const int root_depth = chain_depth + at;
    if (root_depth > kMaxDepth) return {};  // too deep wherever it is placed from here
    // A prefab that holds itself is met again while it is expanded; the full way reports it.
    thread_local std::set<std::pair<const SceneLoader*, std::string>> expanding;
    const auto key = std::make_pair(this, name);
    if (expanding.count(key)) return {};
    struct Deeper {
        int& depth;
        int was;
        ~Deeper() { depth = was; }
    } deeper{chain_depth, chain_depth};
    chain_depth = root_depth;
    // Its errors are the ones expand would give.
    const std::shared_ptr<const json> raw = prefab_file(name, label);
    Expanded e;
    auto uses = std::make_shared<Uses>();
    Gathering gather(uses.get());
    expanding.insert(key);
    if (raw->is_object() && !uses_prefab(*raw)) {
        // Expanding it would give a copy of it as it is: most prefabs are such pieces.
        e.node = raw;
        e.objects = objects_in(*raw);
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
            ObjectCount count;
            // The root is merged whatever it is, so that an instance of it builds from its
            // content.
            e.node = std::make_shared<const json>(
                expand(std::move(doc), "prefab " + name, 0, &e.reach, /*defer=*/false));
            e.objects = count.counted();
        } catch (const std::exception&) {
            e = {};  // kept: a faulty prefab is not expanded again on each of its instances
        }
    }
    expanding.erase(key);
    if (e.node) e.uses = std::move(uses);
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
            Expanded e = expanded_prefab(name.get_ref<const std::string&>(), label, depth + 1);
            // expand would take the prefab at depth + 1, and fail past the deepest limit.
            if (e.node && depth + 1 + e.reach <= kMaxDepth) {
                add_objects(e.objects, label, name.get_ref<const std::string&>());
                out.instances[&node].prefab = std::move(e.node);
                return;
            }
        } else if (name.is_string() && (node.contains("components") || node.contains("overrides"))) {
            // As expand would: a cycle is reported before the prefab is looked at.
            const std::string& prefab = name.get_ref<const std::string&>();
            const Chain chain = prefab_chain(label);
            if (std::find(chain.begin(), chain.end(), prefab) == chain.end()) {
                Expanded e = expanded_prefab(prefab, label, depth + 1);
                if (e.node && depth + 1 + e.reach <= kMaxDepth &&
                    merges_components_only(node, *e.node)) {
                    add_objects(e.objects, label, prefab);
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

}  // namespace qv
