#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/scene_loader.h"

namespace qv {

struct TypeInfo;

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

// What the prefab expansion and the builder both read of a scene file's objects.
namespace scene_json {

using json = nlohmann::json;

// The objects the expansion under way on this thread stands for so far, each copied or deferred
// prefab counted with all it builds: prefabs that place each other many times over multiply past
// any memory, so the count is checked as it grows (against SceneLoader::kMaxObjects), not once
// the objects are built.
std::size_t& objects_counted();

// Objects nest two JSON levels per child ("children": [{...}]) and fields a few more, so this is
// deeper than any scene or prefab needs, and shallow enough that the recursive copies and walks
// below stay far from the end of the stack on hostile input.
constexpr int kMaxJsonDepth = 4 * SceneLoader::kMaxDepth + 16;

// The generator components of an object, in its order. Asked of every object of an expansion,
// so it compares with the few generator names rather than looking each type up.
std::vector<std::pair<const TypeInfo*, const json*>> generators_of(const json& node);

bool has_generator(const json& node);

// Whether an object or one of its children is a prefab instance or carries a generator: then it
// is expanded before it is built. The document's depth is checked before, so the recursion is
// bounded.
bool uses_prefab(const json& node);

// A name of a file below a content folder: folders may group prefabs ("levels/CareerLevel1"),
// and nothing climbs out of it.
bool safe_relative_name(const std::string& name);

// The keys of an object, told apart by length first: the builder and the expansion ask this of
// every key of every object, thousands of times a load.
enum class ObjectKey {
    Name, Tag, Active, Position, Rotation, Scale, Components, Children, Prefab, Overrides, Other
};

inline ObjectKey object_key(std::string_view k) {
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
inline bool places(ObjectKey k) {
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

inline bool places_only(const json& node) {
    for (auto it = node.cbegin(); it != node.cend(); ++it)
        if (!places(object_key(it.key()))) return false;
    return true;
}

inline bool is_object_key(std::string_view k) {
    return object_key(k) != ObjectKey::Other;
}

// The child an override path names, as find_child_spec finds it (the last of that name), when
// the path is a single name and the child is no prefab instance; null otherwise, and wherever
// finding it the full way could fault.
const json* direct_child(const json& root, const std::string& path);

// An instance that places its prefab and gives components to merge, to its root ("components")
// or to some of its direct children ({"overrides": {"Block": {"components": [...]}}}): a town
// recolours hundreds of houses and trees so, a menu gives each of its buttons its own click. Such
// an instance is left for the builder, which merges those components as it builds each object,
// rather than merging a copy of the whole prefab. Only where the merge cannot fault.
bool merges_components_only(const json& node, const json& prefab_root);

}  // namespace scene_json

// Counts from zero for one expansion and puts the count back after, so that a nested expansion
// (a prefab met inside another) is counted once, where it is used.
struct SceneLoader::ObjectCount {
    ObjectCount() : was(scene_json::objects_counted()) { scene_json::objects_counted() = 0; }
    ~ObjectCount() { scene_json::objects_counted() = was; }
    ObjectCount(const ObjectCount&) = delete;
    ObjectCount& operator=(const ObjectCount&) = delete;
    std::size_t counted() const { return scene_json::objects_counted(); }
    std::size_t was;
};

}  // namespace qv
