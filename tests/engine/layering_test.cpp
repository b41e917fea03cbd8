// The layers include one way: each folder of the engine, and each part of the tree, only the ones
// below it; and no header reaches itself through its includes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every folder with the folders its files may include, besides its own. Inside the engine the
// scene layer sits below physics (its components are components) and render (which follows cars).
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"engine/core", {}},
    {"engine/input", {"engine/core"}},
    {"engine/prefs", {"engine/core"}},
    {"engine/scene", {"engine/core", "engine/input", "engine/prefs"}},
    {"engine/audio", {"engine/core", "engine/scene"}},
    {"engine/ui", {"engine/core", "engine/input", "engine/scene"}},
    {"engine/physics", {"engine/core", "engine/scene"}},
    {"engine/render", {"engine/core", "engine/scene", "engine/physics"}},
    {"platform", {"engine"}},
    {"game", {"engine", "platform"}},
};

// "engine/scene/runtime.h" -> "engine/scene"; "platform/ads/x.h" -> "platform".
std::string layer_of(const std::string& path) {
    const auto slash = path.find('/');
    const std::string top = path.substr(0, slash);
    if (top != "engine" || slash == std::string::npos) return top;
    return path.substr(0, path.find('/', slash + 1));
}

bool allowed(const std::string& from, const std::string& to) {
    if (from == to) return true;
    const auto& below = kMayInclude.at(from);
    return below.count(to) || below.count(to.substr(0, to.find('/')));
}

// The project's own includes of every source below the tree's layers, by file.
std::map<std::string, std::vector<std::string>> project_includes() {
    const fs::path root = QV_SOURCE_DIR;
    const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::map<std::string, std::vector<std::string>> out;
    for (const char* top : {"engine", "platform", "game"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const auto ext = entry.path().extension();
            if (ext != ".h" && ext != ".cpp") continue;
            auto& includes = out[fs::relative(entry.path(), root).generic_string()];
            std::ifstream in(entry.path());
            std::smatch m;
            for (std::string line; std::getline(in, line);)
                if (std::regex_search(line, m, include_line)) includes.push_back(m[1]);
        }
    }
    return out;
}

TEST(Layering, NoIncludeRunsUpwardAndNoHeaderIncludesItself) {
    const auto includes = project_includes();
    ASSERT_TRUE(includes.count("engine/scene/runtime.h"));
    std::vector<std::string> upward;
    for (const auto& [file, list] : includes) {
        const std::string from = layer_of(file);
        ASSERT_TRUE(kMayInclude.count(from)) << file << " lies in no known layer";
        for (const auto& inc : list)
            if (!allowed(from, layer_of(inc))) upward.push_back(file + " includes " + inc);
    }
    EXPECT_TRUE(upward.empty()) << [&] {
        std::string s;
        for (const auto& u : upward) s += "\n  " + u;
        return s;
    }();

    // A depth-first walk over the header graph: a header met again while it is still open
    // closes a cycle.
    std::map<std::string, int> state;  // 1 open, 2 done
    std::vector<std::string> path;
    std::string cycle;
    std::function<void(const std::string&)> visit = [&](const std::string& file) {
        state[file] = 1;
        path.push_back(file);
        if (auto it = includes.find(file); it != includes.end())
            for (const auto& inc : it->second) {
                if (!cycle.empty()) break;
                if (state[inc] == 1) {
                    for (auto at = std::find(path.begin(), path.end(), inc); at != path.end(); ++at)
                        cycle += *at + " -> ";
                    cycle += inc;
                } else if (state[inc] == 0 && includes.count(inc)) {
                    visit(inc);
                }
            }
        path.pop_back();
        state[file] = 2;
    };
    for (const auto& [file, list] : includes)
        if (state[file] == 0 && cycle.empty()) visit(file);
    EXPECT_EQ(cycle, "");
}

}  // namespace
