#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The shapes a MeshRenderer may name. The window builds each in code (apps/window/mesh_builder.h);
// the loader refuses any other name, so a misspelt mesh is a content error rather than a box.
struct MeshShape {
    std::string_view name;
    std::string_view shape;  // its size and facing, as an artist scales it
};
const std::vector<MeshShape>& mesh_shapes();
bool is_mesh_name(std::string_view name);
// "box, cylinder, ...", for an error message.
std::string mesh_names_text();

}  // namespace qv
