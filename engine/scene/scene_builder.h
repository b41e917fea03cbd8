#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/placement.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_json.h"

namespace qv::scene_json {

// A component entry of a prefab's cached expansion, met once per instance of the prefab: its type
// and, once the first of its components is filled, the field each of its keys fills.
struct SharedEntry {
    struct Field {
        const std::string* key;
        const FieldInfo* info;  // null: "enabled"
        const json* value;
    };
    const TypeInfo* info = nullptr;
    bool looked_at = false;     // whether fields below says
    bool all_known = false;     // every key names a field: the fields are read as listed
    std::vector<Field> fields;  // in the entry's order
};

// Where an object's keys are in its JSON, each null when it has none.
struct NodeKeys {
    const json *name = nullptr, *tag = nullptr, *active = nullptr, *position = nullptr,
               *rotation = nullptr, *scale = nullptr, *components = nullptr, *children = nullptr;
    bool unknown = false;  // a key that is none of an object's
};
NodeKeys keys_of(const json& node);

struct Pending {
    std::shared_ptr<Component> component;
    Object* object;
    const TypeInfo* info;
    const json* fields;  // in the document being built, which outlives the build
    // Set when the entry lies in a prefab's cached expansion, and so is met again on each
    // instance.
    SharedEntry* shared = nullptr;
};

// Builds objects and their components from a scene's JSON, prefab instances as the load's plan
// says, then fills every component's fields once all objects exist (references name any of them).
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
    // The objects built so far, against SceneLoader::kMaxObjects, and the prefab whose instance
    // is being built innermost, which the error names when one crosses the cap.
    std::size_t built = 0;
    const std::string* instance_of = nullptr;
    // Whether the node being built lies in a prefab's cached expansion; set while one is built.
    bool shared = false;
    struct Sharing {
        Sharing(Builder& b, bool on) : b(b), was(b.shared) { b.shared = on; }
        ~Sharing() { b.shared = was; }
        Builder& b;
        bool was;
    };
    // The keys of each node of a cached expansion met, by the node.
    std::unordered_map<const json*, NodeKeys> node_keys;
    // Each shared component entry met, by the entry (the map's entries stay where they are).
    std::unordered_map<const json*, SharedEntry> shared_entries;
    // The component list an object of a cached expansion is built with, by the object and the
    // recolour merged into it: a level places hundreds of pieces recoloured alike.
    struct ComponentList {
        std::vector<const json*> entries;
        std::vector<bool> reused;  // the entry is the shared one, not a merged copy
    };
    std::map<std::pair<const json*, const json*>, ComponentList> component_lists;
    // The children an override map recolours, by the object and the map (direct_child).
    std::map<std::pair<const json*, const json*>, std::vector<std::pair<const json*, const json*>>>
        recoloured_children;
    // The last prefab expansion_of found: a group of placed pieces is mostly of one prefab.
    const std::string* last_prefab = nullptr;
    const json* last_expansion = nullptr;

    // The overrides a placed instance's recolour stands for (placement_object), one per child
    // and material, held for fill too.
    std::map<std::pair<std::string, std::string>, json> recolours;

    // Merges as merge_components does, into a list of the node's components: an entry whose type
    // the list has overrides that component's fields in a copy, any other entry is added. Both
    // lists are typed (merges_components_only), so an added entry is never matched by a later one.
    void recolour_components(std::vector<const json*>& list, const json& over);

    const json* expansion_of(const std::string& prefab);

    [[noreturn]] void fail(const std::string& where, const std::string& msg);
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

    const json* recolour_of(const Placement& p);

    // own: a prefab instance whose name, tag, active and transform replace those of node.
    // recolour: components merged into node's as merge_components would (merges_components_only).
    // placed: likewise an instance, placed by a generator (place), node its prefab's expansion.
    // shared_recolour: recolour is a placed instance's (recolour_of), met again on its like.
    std::shared_ptr<Object> build(const json& node, Object* parent, int depth,
                                  const json* own = nullptr, const json* recolour = nullptr,
                                  const Placement* placed = nullptr,
                                  bool shared_recolour = false);

    void fill(const std::vector<std::shared_ptr<Object>>& roots);

    // The fields of p's entry when every key of it is known, resolved once per entry.
    const std::vector<SharedEntry::Field>* fields_of(const Pending& p);

    // Reads p's fields one by one, naming an unknown one.
    void read_fields(const Pending& p, LoadContext& ctx);
};

}  // namespace qv::scene_json
