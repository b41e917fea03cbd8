#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/mat4x4.hpp>

#include "apps/window/mesh_builder.h"
#include "engine/core/math.h"

namespace qv::window {

// The colour of a mesh without a material.
inline constexpr Color kUnpainted{0.8f, 0.8f, 0.8f, 1};

// One piece of the world that never moves, as it is drawn: its shape, where it stands, its
// colour and glow.
struct StaticPiece {
    const Mesh* shape = nullptr;
    glm::mat4 model{1.f};
    Vec4 color{1, 1, 1, 1};
    float emission = 0;
    bool box = false;  // the shape is the unit box, so it can hide what lies inside it
};

// A vertex of merged pieces: where it is in the world, its normal there, and its piece's look.
struct MergedVertex {
    Vec3 position;
    Vec3 normal;
    Vec4 color;
    float emission;
};

// Pieces merged into one mesh in world space, to be drawn in one call.
struct MergedMesh {
    std::vector<MergedVertex> vertices;
    std::vector<std::uint16_t> indices;  // three a triangle, wound outward
    Vec3 centre{0, 0, 0};
    float radius = 0;  // of the sphere about `centre` that holds every vertex
};

// Merges `pieces` (solid, opaque shapes) into one mesh with the same triangles where they
// stand, turned outward where a piece is mirrored. A triangle that lies inside a box of the
// others, or on a box's face and turned into it (a roof on its block, a window pane set into a
// wall), is left out: no view from outside the boxes shows it. Fails (an empty mesh) when the
// pieces hold more vertices than one mesh indexes.
MergedMesh merge_pieces(std::span<const StaticPiece> pieces);

}  // namespace qv::window

namespace qv {
class MeshRenderer;
class Object;
}  // namespace qv

namespace qv::window {

// The world's static pieces, merged a square of ground at a time (one mesh, one draw call a
// square) and kept as they are from frame to frame. Everything else is drawn on its own, and so
// is a piece as soon as it changes: the drawing walk hands every piece that may be merged to
// `offer` each frame with where it stands and how it looks now, and a piece that has moved or
// changed its look leaves its square for good; one that was not handed over (hidden, gone)
// leaves it too. The squares are merged again at once without it, so a square is only ever
// drawn whole, as its pieces stand this frame.
class StaticChunks {
public:
    // The side of a square, in metres: small enough that a square partly in view sends few
    // triangles that fall outside it, large enough that a frame draws few squares (each is a
    // draw call, which a software rasteriser pays for on the main thread).
    static constexpr float kSquareMetres = 64;
    // Pieces new to the chunks are merged once this many turn up in one frame (a level coming
    // up); fewer are drawn on their own.
    static constexpr std::size_t kMergeAtOnce = 16;

    struct Member {
        const MeshRenderer* renderer;
        StaticPiece piece;
    };
    struct Chunk {
        std::vector<Member> members;
        MergedMesh mesh;            // emptied once the caller has taken it to draw with
        std::uint32_t version = 0;  // grows whenever `mesh` is merged again
        Vec3 centre{0, 0, 0};
        float radius = 0;
        std::size_t seen = 0;  // of its members handed over unchanged this frame
    };

    StaticChunks();

    // Whether the pieces of `o` may be merged, where its parent's may (`parent`): not on a
    // body the physics moves, nor under one.
    static bool settled(const Object& o, bool parent);

    void begin_frame();
    // Hands over a renderer of the drawing walk, standing at `world` this frame, on an object
    // that is `settled`. True when its piece is the chunks' to draw this frame (as part of a
    // square, or on its own through `loose`); false when the caller draws it on its own: it
    // is not settled, not a solid of one colour and one level of detail (a box, a ramp), or it
    // has moved or changed since it was merged.
    bool offer(const MeshRenderer& renderer, const glm::mat4& world, bool settled);
    // Settles the frame: squares that lost pieces are merged again, and enough new pieces are
    // merged into squares of their own.
    void end_frame();

    // The squares, every one whole this frame (empty slots have no members).
    const std::vector<Chunk>& chunks() const { return chunks_; }
    std::vector<Chunk>& chunks() { return chunks_; }
    // Pieces handed over this frame that are in no square yet, for the caller to draw.
    const std::vector<Member>& loose() const { return pending_; }
    bool merged(const MeshRenderer& renderer) const { return where_.contains(&renderer); }

private:
    struct Place {
        std::uint32_t chunk, member;
        std::uint32_t seen_frame;
    };
    bool take(const MeshRenderer& renderer, const StaticPiece& piece);
    void merge_again(std::uint32_t chunk);
    void add_chunks(std::vector<Member>& pieces);

    std::vector<Chunk> chunks_;
    std::vector<std::uint32_t> free_;
    std::unordered_map<const MeshRenderer*, Place> where_;
    std::unordered_set<const MeshRenderer*> changed_;  // moved or changed once: drawn alone
    std::vector<Member> pending_;
    std::uint32_t frame_ = 0;
    Mesh box_, ramp_;
};

}  // namespace qv::window
