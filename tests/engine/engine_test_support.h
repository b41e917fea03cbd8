#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/render.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "engine/scene/scene_loader.h"
#include "tests/support/temp_folder.h"

namespace qv::engine_test {

// A fresh folder per test, removed with everything in it afterwards.
class TempDir : public test_support::TempFolder {
public:
    TempDir() : TempFolder("qv-engine") {}
    void write_json(const std::string& relative, const nlohmann::json& doc) const {
        write(relative, doc.dump(2));
    }
};

// The hooks and callbacks a test saw, in order.
using Journal = std::vector<std::string>;

// A runtime over a content folder of the test's own: build.json, scenes/, prefabs/.
class ContentFixture {
public:
    ContentFixture() { std::filesystem::create_directories(content_.path() / "scenes"); }

    void build_list(const std::vector<std::string>& scenes) {
        content_.write_json("build.json", {{"scenes", scenes}});
    }
    void scene(const std::string& name, const nlohmann::json& objects) {
        content_.write_json("scenes/" + name + ".json", {{"objects", objects}});
    }
    void prefab(const std::string& name, const nlohmann::json& object) {
        content_.write_json("prefabs/" + name + ".json", object);
    }

    RuntimeOptions options() const {
        RuntimeOptions o;
        o.content_dir = content_.path();
        o.data_dir = data_.path();
        return o;
    }

    // A runtime with the build list read and the first scene brought up.
    std::unique_ptr<Runtime> start(RuntimeOptions o) const {
        auto rt = std::make_unique<Runtime>(std::move(o));
        rt->load_build_list();
        auto first = rt->build_list().at(0);
        auto s = rt->loader().load_file(rt->scene_file(first), first);
        s->set_build_index(0);
        rt->enter_scene(std::move(s));
        return rt;
    }
    std::unique_ptr<Runtime> start() const { return start(options()); }

    TempDir content_;
    TempDir data_;
};

// Each object as a line: its path, transform, components and the materials it is drawn with.
inline void describe(const Object& o, std::string& out) {
    char line[256];
    const Vec3 p = o.transform().local_position(), r = o.transform().local_euler_angles(),
               s = o.transform().local_scale();
    std::snprintf(line, sizeof line, "%s (%.4f %.4f %.4f) (%.3f %.3f %.3f) (%.4f %.4f %.4f)",
                  o.path().c_str(), p.x, p.y, p.z, r.x, r.y, r.z, s.x, s.y, s.z);
    out += line;
    if (o.tag != "Untagged") out += " tag " + o.tag;
    if (!o.active_self()) out += " inactive";
    for (const auto& c : o.components()) {
        const Component& component = *c;
        out += " " + registered_type_name(typeid(component));
        if (auto* m = dynamic_cast<const MeshRenderer*>(&component))
            out += ":" + (m->material ? m->material->name : std::string("-"));
    }
    out += "\n";
    for (const auto& ch : o.children()) describe(*ch, out);
}

inline std::string describe(const Scene& scene) {
    std::string out;
    for (const auto& r : scene.roots()) describe(*r, out);
    return out;
}

}  // namespace qv::engine_test
