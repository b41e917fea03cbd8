#include "engine/scene/scene_loader.h"

#include <algorithm>
#include <fstream>
#include <utility>
#include <vector>

#include "engine/core/json_reader.h"
#include "engine/scene/content_json.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_cache.h"
#include "engine/scene/scene_json.h"

namespace qv {

using namespace scene_json;

namespace {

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

}  // namespace

SceneLoader::SceneLoader(std::filesystem::path content_dir, const AssetLibrary& assets)
    : content_dir_(std::move(content_dir)), assets_(assets) {}

json SceneLoader::read_json(const std::filesystem::path& file, std::uint64_t* hash) {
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
                if (hash) *hash = content_hash(text);
                if (auto doc = parse_content_json(text, kMaxJsonDepth)) return std::move(*doc);
                return parse_json_text(text, file.string(), limits);
            }
        }
        return read_json_file(file, limits);
    } catch (const JsonReadError& e) {
        throw SceneError(e.what());
    }
}

std::unique_ptr<Scene> SceneLoader::load_file(const std::filesystem::path& file,
                                              std::string scene_name,
                                              const std::function<void(float)>& progress) const {
    if (progress) progress(0.05f);
    // A scene this loader has held before finds its prefabs in memory; the cache is for the
    // first load of each (and a check, which must name every fault, takes the full way).
    bool first = false;
    if (!cache_dir_.empty() && !faults_) {
        std::lock_guard lock(prefab_mutex_);
        first = scenes_seen_.insert(file.string()).second;
    }
    json doc;
    const bool restored = first && restore_cache(file, doc);
    if (!restored) {
        std::uint64_t hash = 0;
        doc = read_json(file, first ? &hash : nullptr);
        if (hash) {
            std::lock_guard lock(prefab_mutex_);
            file_hashes_[file.string()] = hash;
        }
    }
    if (progress) progress(0.3f);
    Uses uses;
    std::unique_ptr<Scene> scene;
    {
        Gathering gather(&uses);
        // read_json has measured the document already, and a cache's reader held it as deep.
        scene = build_scene(doc, file.string(), std::move(scene_name), progress);
    }
    if (first && !restored) store_cache(file, doc, uses);
    std::lock_guard lock(prefab_mutex_);
    last_cache_use_ = restored ? "cache" : first ? "built" : "loaded";
    return scene;
}

std::string SceneLoader::last_cache_use() const {
    std::lock_guard lock(prefab_mutex_);
    return last_cache_use_;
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
    ObjectCount count;
    Builder b{label, assets_, &instances, {}, faults_, builder_expansion()};
    std::vector<std::string> unbuilt;  // roots a check could not build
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
                // A check goes on with the other objects; references into this one are left out
                // below, as they fail only because it could not be built.
                if (!faults_) throw;
                faults_->push_back(e.what());
                if (node.contains("name") && node["name"].is_string())
                    unbuilt.push_back(node["name"].get<std::string>());
                continue;
            }
        }
        scene->add_root(b.build(node, nullptr, 0));
        if (progress) progress(0.3f + 0.4f * static_cast<float>(++n) / objects.size());
    }
    const std::size_t before_fill = faults_ ? faults_->size() : 0;
    b.fill(scene->roots());
    if (faults_ && !unbuilt.empty()) drop_references_into(unbuilt, before_fill, label);
    if (progress) progress(0.9f);
    return scene;
}

void SceneLoader::drop_references_into(const std::vector<std::string>& unbuilt,
                                       std::size_t from, const std::string& label) const {
    // A reference or a pattern that starts inside an unbuilt root names no object only because
    // of that root's own fault: one level file with a mistake would bury it under a line for
    // every list of the level's cars.
    auto into_unbuilt = [&](const std::string& fault) {
        for (const std::string& root : unbuilt)
            for (const char* kind : {"reference '", "pattern '"})
                if (fault.find(kind + root + "/") != std::string::npos ||
                    fault.find(kind + root + "'") != std::string::npos)
                    return true;
        return false;
    };
    const auto first = faults_->begin() + static_cast<std::ptrdiff_t>(from);
    const auto kept = std::remove_if(first, faults_->end(), into_unbuilt);
    const auto dropped = static_cast<std::size_t>(faults_->end() - kept);
    faults_->erase(kept, faults_->end());
    if (dropped)
        faults_->push_back(label + ": and " + std::to_string(dropped) + " reference" +
                           (dropped == 1 ? "" : "s") + " into '" + unbuilt.front() + "'" +
                           (unbuilt.size() > 1 ? " and the other objects" : "") +
                           " that could not be built");
}

std::shared_ptr<Object> SceneLoader::build_prefab(const std::string& prefab) const {
    std::string label = "prefab " + prefab;
    ObjectCount count;
    Expanded cached = expanded_prefab(prefab, label, 1);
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
