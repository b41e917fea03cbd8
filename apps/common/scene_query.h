#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/scene/runtime.h"

namespace qv {
struct TypeInfo;
}

namespace qv::app {

// A name in a script that does not pick out exactly one thing.
class QueryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Finds what a script line names among the loaded scenes (persistent objects included).
class SceneQuery {
public:
    explicit SceneQuery(Runtime& rt) : rt_(rt) {}

    struct Found {
        Object* object = nullptr;
        bool ambiguous = false;
        std::string problem;  // why nothing was found
    };
    // By path ("Canvas/Panel") or by a name unique among the loaded objects.
    Found object(std::string_view name_or_path) const;
    // As object(), but a miss is a QueryError.
    Object& require_object(std::string_view name_or_path) const;

    struct Target {
        Object* object = nullptr;
        Component* component = nullptr;  // null for GameObject@object
        const TypeInfo* type = nullptr;  // null for GameObject@object
    };
    // `Class` or `Class@object`: the one component of that class in the loaded scenes, preferring
    // one on an active object; `GameObject@object` names the object itself.
    Target target(std::string_view text) const;

    // The one object with this tag, preferring an active one.
    Object& tagged(std::string_view tag) const;

private:
    Runtime& rt_;
};

}  // namespace qv::app
