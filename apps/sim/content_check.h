#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qv::sim {

// What a content check found: each problem names its file and, where it lies in an object, the
// object, the component and the field.
struct ContentReport {
    std::vector<std::string> problems;  // at most a few lines a file; the rest are counted
    std::size_t problem_count = 0;
    int scenes = 0;
    int prefabs = 0;
    int scripts = 0;
};

// Loads every scene of the content folder's build list and every prefab in prefabs/, and
// parses every play script in play/, without playing any of it. An unknown component type,
// field or operation, a reference to no object and an asset that is not in assets.json are all
// problems; a file's problems are all named where the loader can go on past them.
ContentReport check_content(const std::filesystem::path& content_dir);

}  // namespace qv::sim
