#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/object.h"

namespace qv {

// A loaded scene: its root objects in file order. Built by the loader (possibly on a worker
// thread) or in code by tests, then handed to the runtime, which brings it up.
class Scene {
public:
    explicit Scene(std::string name = "Scene", int build_index = -1)
        : name_(std::move(name)), build_index_(build_index) {}

    const std::string& name() const { return name_; }
    int build_index() const { return build_index_; }
    void set_build_index(int i) { build_index_ = i; }

    // Makes a root object, or a child of `parent`, before the scene is live.
    Object& create_object(std::string name, Object* parent = nullptr);
    void add_root(std::shared_ptr<Object> o) { roots_.push_back(std::move(o)); }

    // While the runtime destroys roots, the slots of those gone read empty until the end of
    // its destruction step.
    const std::vector<std::shared_ptr<Object>>& roots() const { return roots_; }
    std::vector<std::shared_ptr<Object>>& roots() { return roots_; }
    Object* find(std::string_view path_or_name) const;

    // Works out from their flags which objects are shown, as bringing the scene up does, for a
    // check that lays the scene out without bringing it up; no hook runs.
    void refresh_shown();

private:
    std::string name_;
    int build_index_;
    std::vector<std::shared_ptr<Object>> roots_;
};

}  // namespace qv
