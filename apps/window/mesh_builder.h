#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace qv::window {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

// The shapes a MeshRenderer names, built in code. Sizes follow the usual engine primitives, so
// scene files scale them the way an artist expects:
//   "box"      a 1 x 1 x 1 cube about the origin
//   "cylinder" diameter 1, height 2, along y
//   "sphere"   diameter 1
//   "plane"    10 x 10 in x and z at y = 0, facing up
//   "wheel"    a tyre of diameter 1 and width 0.4 turning about x, with spokes so turning shows
//   "ramp"     a wedge inside the unit cube, rising from the back (z = -0.5) to the front
//   "coin"     a disc of diameter 1 and thickness 0.1, faces along z
//   "arrow"    a flat arrow 1 long pointing along +z, 0.6 wide, 0.1 thick
//   "quad"     1 x 1 in x and y, facing z (the window's own: sprites)
// Unknown names are drawn as the box, which the renderer reports once.
//
// Every mesh is indexed, and every triangle is wound counter-clockwise seen from the side its
// normals face (outside), so a solid's back faces can be culled.
struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;  // three a triangle
    // A solid: its inside never shows, so its back faces need not be drawn. The flat shapes
    // ("plane", "quad") are seen from both sides.
    bool solid = true;
    float radius = 0;  // of the sphere about the origin that holds it
    // A piece that can be cut across its own x and z into smaller ones of the same shape (a box,
    // a plane): half its side there; 0 for the others.
    float half_extent = 0;
};

class MeshBuilder {
public:
    static const std::vector<std::string>& names();
    static bool known(const std::string& name);
    // Coarser versions of a round shape, for when it is small on the screen: level 0 is the
    // full one. Shapes without coarser versions have one level.
    static int levels(const std::string& name);
    // The detail level for a mesh of `radius` that covers `screen_radius` pixels, so that its
    // outline is off by at most about half a pixel.
    static int level_for(const std::string& name, float screen_radius);
    static Mesh build(const std::string& name, int level = 0);
};

}  // namespace qv::window
