/*
 * Holds one fixed table of shape names with their size and facing, and answers both the name check
 * and the list for error messages from it, so a row added to the table reaches both.
 */
#include "engine/render/meshes.h"

#include <algorithm>

namespace qv {

const std::vector<MeshShape>& mesh_shapes() {
    // The usual engine primitives' sizes, so that scene files scale them as expected.
    static const std::vector<MeshShape> shapes{
        {"box", "a 1 x 1 x 1 cube about the origin"},
        {"cylinder", "diameter 1, height 2, along y"},
        {"sphere", "diameter 1"},
        {"plane", "10 x 10 in x and z at y = 0, facing up"},
        {"wheel", "a tyre of diameter 1 and width 0.4 turning about x, with spokes so turning shows"},
        {"ramp", "a wedge inside the unit cube, rising from the back (z = -0.5) to the front"},
        {"coin", "a disc of diameter 1 and thickness 0.1, faces along z"},
        {"arrow", "a flat arrow 1 long pointing along +z, 0.6 wide, 0.1 thick"},
        {"quad", "1 x 1 in x and y, facing z (the window draws sprites with it)"},
    };
    return shapes;
}

bool is_mesh_name(std::string_view name) {
    const auto& shapes = mesh_shapes();
    // Names match exactly, case included: "box" is found, "Box" and an empty name are not.
    return std::any_of(shapes.begin(), shapes.end(),
                       [&](const MeshShape& s) { return s.name == name; });
}

std::string mesh_names_text() {
    std::string out;
    for (const MeshShape& s : mesh_shapes()) {
        // The separator goes in front of a name once there is text, so none trails.
        if (!out.empty()) out += ", ";
        out += s.name;
    }
    return out;
}

}  // namespace qv
