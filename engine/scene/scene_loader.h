#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/assets.h"
#include "engine/scene/scene.h"

namespace qv {

// Reads scene files into objects and components. Pure: it touches no runtime state, so a
// background load can run it on a worker thread.
//
// A scene file:
//   {"objects": [OBJECT, ...]}
// An object:
//   {"name": "PauseMenu", "tag": "Untagged", "active": true,
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//    "components": [{"type": "Text", "text": "Paused", ...}, ...],
//    "children": [OBJECT, ...]}
// or a prefab instance, which starts from content/prefabs/NAME.json (NAME may name a folder:
// "levels/CareerLevel1") and overrides what it names:
//   {"prefab": "Coin", "name": "Coin (3)", "position": [...],
//    "components": [{"type": "Coin", ...fields to override...}],
//    "overrides": {"Child/Path": {...object keys to override...}},
//    "children": [...extra children...]}
// An override's path names children by the prefab's names; it may rename its child
// ({"Buy": {"name": "UAEBuyButton"}}), and a deeper path ("Buy/Label") still reaches below it.
// A component whose type is a generator (a road built from its route, a grid of level buttons)
// writes objects from its fields before the scene is built; they are then built like any other.
// A list of references may hold patterns ("Levels/*/PlayerCar"): every object matched, in order.
// Every field is checked: unknown keys, components and fields are errors naming the file, the
// object, the component and the field.
class SceneLoader {
public:
    static constexpr int kMaxDepth = 64;
    // The objects one scene or prefab may build: several times the largest level, and far below
    // what prefabs placing each other many times over could multiply to.
    static constexpr std::size_t kMaxObjects = 200000;
    static constexpr std::uintmax_t kMaxFileBytes = 32u << 20;

    SceneLoader(std::filesystem::path content_dir, const AssetLibrary& assets);

    std::unique_ptr<Scene> load_file(const std::filesystem::path& file, std::string scene_name,
                                     const std::function<void(float)>& progress = {}) const;
    std::unique_ptr<Scene> load_json(const nlohmann::json& doc, const std::string& label,
                                     std::string scene_name,
                                     const std::function<void(float)>& progress = {}) const;
    // Builds one prefab into a detached object tree, fields filled; references resolve within it.
    std::shared_ptr<Object> build_prefab(const std::string& prefab) const;

    // For a content check: a fault of one component or field (an unknown type, field,
    // operation, reference or asset, a value of the wrong form) is added to `faults` and the
    // load goes on, so that one pass names each of them; a fault of the file's shape still
    // throws. Null, the default: the first fault throws. Not for a loader the game plays with.
    void collect_faults(std::vector<std::string>* faults) { faults_ = faults; }

    // Drops the prefabs read so far, so that the next load reads their files again (the window
    // reloads a scene after a prefab is edited). Only while no load is running.
    void forget_prefabs();

    // Keeps each scene's expanded form in `dir` between runs (scene_cache.cpp): a scene's first
    // load by this loader reads it back instead of expanding its prefabs, when every file it came
    // from still holds what it held and the program is the one that wrote it. A cache that is
    // stale, cut short or damaged is passed over and written afresh. Does nothing where the
    // program cannot tell its own build apart (then a cache could outlive the code it came from).
    void use_cache(std::filesystem::path dir);
    // How the last load_file came by its expansions: "cache", "built" (and the cache written
    // where one is kept) or "loaded" (this loader held the scene already, or keeps no cache).
    std::string last_cache_use() const;

    // Reads a JSON file with the loader's size limit; throws SceneError naming the file. hash,
    // when given, is set to the content hash of its text (scene_cache.h).
    static nlohmann::json read_json(const std::filesystem::path& file,
                                    std::uint64_t* hash = nullptr);

    // How one load builds its prefab instances (kept in the loader's source).
    struct Plan;

private:
    // load_json without measuring the document's depth again.
    std::unique_ptr<Scene> build_scene(const nlohmann::json& doc, const std::string& label,
                                       std::string scene_name,
                                       const std::function<void(float)>& progress) const;
    // Leaves out of the faults from `from` on those that only reference into the unbuilt roots,
    // and says how many there were.
    void drop_references_into(const std::vector<std::string>& unbuilt, std::size_t from,
                              const std::string& label) const;
    // A prefab with its own prefab instances replaced, as expand gives it, and how deep its
    // expansion went from depth 0.
    // What an expansion, or a whole load, drew on: the prefabs it asked for and the content
    // files its generators read. The files of a scene's cache are those of its uses, followed
    // down through each prefab's own.
    struct Uses {
        std::set<std::string> prefabs;
        std::set<std::string> reads;
    };
    struct Expanded {
        std::shared_ptr<const nlohmann::json> node;
        int reach = 0;
        std::size_t objects = 0;  // that building it makes, its own instances' included
        std::shared_ptr<const Uses> uses;
    };
    // The uses being gathered on this thread, if any.
    static Uses*& current_uses();
    // Gathers this thread's uses into `into` while it lives.
    struct Gathering {
        explicit Gathering(Uses* into) : was(current_uses()) { current_uses() = into; }
        ~Gathering() { current_uses() = was; }
        Gathering(const Gathering&) = delete;
        Gathering& operator=(const Gathering&) = delete;
        Uses* was;
    };
    // The text of a content file, its content hash kept for the cache (relative: its path in
    // the content folder, as a cache names it).
    nlohmann::json read_content_file(const std::filesystem::path& file,
                                     const std::string& relative) const;
    // scene_cache.cpp: the scene's document and its prefabs' expansions read back from the
    // cache, or false; and the cache written after a load that expanded them.
    bool restore_cache(const std::filesystem::path& file, nlohmann::json& doc) const;
    void store_cache(const std::filesystem::path& file, const nlohmann::json& doc,
                     const Uses& uses) const;
    std::filesystem::path cache_file(const std::filesystem::path& scene_file) const;

    // Counts the objects an expansion stands for against kMaxObjects (prefab_expansion.cpp).
    struct ObjectCount;

    // reach, when given, is raised to the deepest depth the expansion went.
    // defer: an instance that only places its prefab is left for the builder (see expand).
    nlohmann::json expand(nlohmann::json node, const std::string& label, int depth,
                          int* reach = nullptr, bool defer = true) const;
    // The prefabs being expanded around a node, outermost first, as its label names them.
    using Chain = std::vector<std::string>;
    // The same, with the chain label names given: a walk reads it once rather than per node.
    nlohmann::json expand(nlohmann::json node, const std::string& label, const Chain& chain,
                          int depth, int* reach, bool defer) const;
    // How the builder finds the cached expansion of a prefab an expansion left an instance of.
    std::function<std::shared_ptr<const nlohmann::json>(const std::string&)> builder_expansion()
        const;
    // Decides how each prefab instance in node is built, raising expand's errors in its order.
    void plan(const nlohmann::json& node, const std::string& label, int depth, Plan& out) const;
    // Runs the generators an object carries on it (TypeInfo::generate), the object at depth
    // within chain; reach as expand's.
    void generate(nlohmann::json& node, const std::string& label, const Chain& chain, int depth,
                  int* reach) const;
    const nlohmann::json& prefab_json(const std::string& name, const std::string& label) const {
        return *prefab_file(name, label);
    }
    // The prefab's file as read; shared with its expansion when expanding changes nothing, else
    // handed to the expansion and read again should a fault need it.
    std::shared_ptr<const nlohmann::json> prefab_file(const std::string& name,
                                                      const std::string& label) const;
    // Null when the prefab does not expand; building an instance the full way then reports why.
    // `at` is how deep below the root of the expansion asking the prefab's root would sit: a
    // prefab is expanded inside the expansion of the one placing it, so the depth counts down
    // the whole chain, and a chain deeper than kMaxDepth gives null (then the full way names the
    // fault) before it could recurse off the end of the stack.
    Expanded expanded_prefab(const std::string& name, const std::string& label, int at) const;

    std::filesystem::path content_dir_;
    const AssetLibrary& assets_;
    std::vector<std::string>* faults_ = nullptr;
    mutable std::mutex prefab_mutex_;
    mutable std::map<std::string, std::shared_ptr<nlohmann::json>> prefabs_;  // null: handed on
    mutable std::map<std::string, Expanded> expanded_;
    // The content hash of each file as it was read, by its path in the content folder.
    mutable std::map<std::string, std::uint64_t> file_hashes_;
    std::filesystem::path cache_dir_;  // empty: no cache
    mutable std::set<std::string> scenes_seen_;  // scene files this loader has loaded
    mutable std::string last_cache_use_ = "loaded";
};

}  // namespace qv
