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

// The shapes a MeshRenderer names (engine/render/meshes.h, which says their sizes), built in
// code. A name the engine does not know (set by code, never from a scene file) is drawn as the
// box, which the renderer reports once.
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
    // Coarser versions of a round shape (a sphere, a cylinder, a coin, a tyre), for when it is
    // small on the screen: level 0 is the full one. Shapes without coarser versions have one
    // level.
    static int levels(const std::string& name);
    // The detail level for a mesh of `radius` that covers `screen_radius` pixels, so that its
    // outline is off by at most about half a pixel.
    static int level_for(const std::string& name, float screen_radius);
    // How far out a shape's round outline lies (a sphere's is its bounding radius), in world
    // units, under the model's linear part; 0 for shapes without one.
    static float round_radius(const std::string& name, const glm::mat3& linear);
    static Mesh build(const std::string& name, int level = 0);
};

}  // namespace qv::window
