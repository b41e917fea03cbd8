/*
 * Merges settled, opaque, untextured boxes and ramps into one mesh per ground square, leaving out
 * triangles buried in neighbouring boxes. A frame runs from begin_frame through the offers to
 * end_frame: an offered piece is matched with the copy its chunk holds, or waits in pending_ if it
 * is new. end_frame rebuilds the chunks whose members were not all seen unchanged, then turns the
 * waiting pieces into chunks once there are enough of them. The where_ table ties each merged
 * renderer to its chunk and to the frame it was last seen in, and merge_again relies on it to
 * decide who stays.
 */
#include "apps/window/static_batch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include <glm/gtc/matrix_inverse.hpp>

#include "engine/physics/rigid_body.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"

namespace qv::window {

namespace {

// How far, in a box's own units (its side is 1), a point may lie outside it or off its face
// and still count as inside or on it: a millimetre on a metre's box, 8 on a building's block,
// whose pane sits 5 mm into it.
constexpr float kOnBox = 1e-3f;

struct Box {
    glm::mat4 to_local;
    glm::mat3 normal_to_world;
    Vec3 centre;
    float radius;
};

// Whether the triangle (world points, outward normal `n`) is hidden inside `b`: within it, and
// either through its inside or flat on one of its faces turned into it.
bool hidden_in(const Box& b, const Vec3 (&p)[3], const Vec3& n) {
    Vec3 l[3];
    for (int i = 0; i < 3; ++i) {
        l[i] = Vec3(b.to_local * Vec4(p[i], 1.f));
        for (int k = 0; k < 3; ++k)
            if (std::abs(l[i][k]) > 0.5f + kOnBox) return false;
    }
    // A triangle flat on a face goes only when it looks against that face's outward normal, as
    // where two boxes touch. One looking the same way lies flush with the surface and can still be
    // seen, so it stays.
    for (int k = 0; k < 3; ++k)
        for (float side : {-0.5f, 0.5f}) {
            bool on_face = true;
            for (int i = 0; i < 3; ++i) on_face = on_face && std::abs(l[i][k] - side) <= kOnBox;
            if (!on_face) continue;
            Vec3 out(0);
            out[k] = side;
            return glm::dot(glm::normalize(b.normal_to_world * out), n) < -0.5f;
        }
    // The box is convex, so with all three corners within it the whole triangle is too.
    return true;
}

}  // namespace

MergedMesh merge_pieces(std::span<const StaticPiece> pieces) {
    MergedMesh out;
    std::vector<Box> boxes;
    // Pieces that are not boxes keep the largest value, which equals no box index, so they are
    // tested against every box.
    std::vector<std::size_t> box_of(pieces.size(), std::numeric_limits<std::size_t>::max());
    std::size_t total = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const StaticPiece& piece = pieces[i];
        total += piece.shape->vertices.size();
        if (!piece.box) continue;
        const glm::mat3 linear(piece.model);
        box_of[i] = boxes.size();
        // Half the diagonal of a unit cube is about 0.866, rounded up here and scaled by the
        // longest axis. A box of 2 x 1 x 1 gets 1.734 where 1.225 would do: too large only costs
        // an extra exact test.
        boxes.push_back({glm::inverse(piece.model), glm::inverseTranspose(linear),
                         Vec3(piece.model[3]),
                         0.867f * std::max({glm::length(linear[0]), glm::length(linear[1]),
                                            glm::length(linear[2])})});
    }
    // Indices are 16 bits wide, so more than 65535 vertices give back an empty mesh. The count is
    // taken before hidden triangles are dropped, so it may refuse a set that would have fitted.
    if (total > std::numeric_limits<std::uint16_t>::max()) return out;

    Vec3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
    std::vector<std::int32_t> placed;  // a shape vertex's index in the merged mesh, or -1
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const StaticPiece& piece = pieces[i];
        const Mesh& shape = *piece.shape;
        const glm::mat3 normals = glm::inverseTranspose(glm::mat3(piece.model));
        const bool mirrored = glm::determinant(glm::mat3(piece.model)) < 0;
        placed.assign(shape.vertices.size(), -1);
        // Vertices are added when a kept triangle first uses them, so those used by hidden
        // triangles alone never reach the mesh or widen its bounds.
        auto vertex = [&](std::uint16_t k) {
            if (placed[k] < 0) {
                placed[k] = static_cast<std::int32_t>(out.vertices.size());
                const MeshVertex& v = shape.vertices[k];
                const Vec3 p(piece.model * Vec4(v.position, 1.f));
                out.vertices.push_back(
                    {p, glm::normalize(normals * v.normal), piece.color, piece.emission});
                low = glm::min(low, p);
                high = glm::max(high, p);
            }
            return static_cast<std::uint16_t>(placed[k]);
        };
        for (std::size_t t = 0; t + 2 < shape.indices.size(); t += 3) {
            std::uint16_t k[3] = {shape.indices[t], shape.indices[t + 1], shape.indices[t + 2]};
            // A mirroring transform reverses the winding. Swapping two corners restores it, so the
            // cross product below points outward again, as hidden_in needs.
            if (mirrored) std::swap(k[1], k[2]);
            const Vec3 p[3] = {Vec3(piece.model * Vec4(shape.vertices[k[0]].position, 1.f)),
                               Vec3(piece.model * Vec4(shape.vertices[k[1]].position, 1.f)),
                               Vec3(piece.model * Vec4(shape.vertices[k[2]].position, 1.f))};
            const Vec3 face = glm::cross(p[1] - p[0], p[2] - p[0]);
            const float area = glm::length(face);
            const Vec3 middle = (p[0] + p[1] + p[2]) / 3.f;
            const float reach = std::max({glm::length(p[0] - middle), glm::length(p[1] - middle),
                                          glm::length(p[2] - middle)});
            bool hidden = false;
            // A triangle without area has no normal to divide out, so it skips the test and is
            // kept.
            for (std::size_t b = 0; b < boxes.size() && !hidden && area > 0; ++b) {
                if (b == box_of[i]) continue;
                // Bounding spheres that do not meet rule a box out before the costlier test of
                // each corner.
                if (glm::length(middle - boxes[b].centre) > boxes[b].radius + reach) continue;
                hidden = hidden_in(boxes[b], p, face / area);
            }
            if (hidden) continue;
            for (std::uint16_t v : k) out.indices.push_back(vertex(v));
        }
    }
    if (!out.vertices.empty()) {
        out.centre = (low + high) * 0.5f;
        out.radius = glm::length(high - low) * 0.5f;
    }
    return out;
}

StaticChunks::StaticChunks() : box_(MeshBuilder::build("box")), ramp_(MeshBuilder::build("ramp")) {}

// An unsettled parent makes the object unsettled too, whatever components it has.
bool StaticChunks::settled(const Object& o, bool parent) {
    return parent && !o.get_component<RigidBody>();
}

bool StaticChunks::offer(const MeshRenderer& renderer, const glm::mat4& world, bool settled) {
    if (!settled) return false;
    const bool box = renderer.mesh == "box";
    if (!box && renderer.mesh != "ramp") return false;
    const MaterialRef base = renderer.material_at(0);
    if (!renderer.materials.empty() || (base && !base->texture.empty())) return false;
    const Color color = base ? base->color : kUnpainted;
    if (color.a < 0.999f) return false;
    // The piece points at this object's own box_ or ramp_, so stored pieces hold only while this
    // object stays where it is.
    return take(renderer, {box ? &box_ : &ramp_, world, Vec4(color.r, color.g, color.b, color.a),
                           base ? base->emission : 0, box});
}

void StaticChunks::begin_frame() {
    ++frame_;
    pending_.clear();
    for (Chunk& c : chunks_) c.seen = 0;
}

// Returns true for a piece that is waiting or already merged unchanged, false for one that has
// ever changed since it was merged. The comparison is exact, so even the smallest movement counts.
bool StaticChunks::take(const MeshRenderer& renderer, const StaticPiece& piece) {
    if (changed_.contains(&renderer)) return false;
    auto it = where_.find(&renderer);
    if (it == where_.end()) {
        pending_.push_back({&renderer, piece});
        return true;
    }
    Chunk& chunk = chunks_[it->second.chunk];
    const StaticPiece& was = chunk.members[it->second.member].piece;
    if (was.model != piece.model || was.color != piece.color || was.emission != piece.emission ||
        was.shape != piece.shape) {
        // It moves or changes: from now on it is drawn on its own, and its square without it.
        changed_.insert(&renderer);
        // The chunk still lists the member, but its seen count now falls short, say 39 of 40,
        // which makes end_frame merge it again; without an entry here the member is then dropped.
        where_.erase(it);
        return false;
    }
    it->second.seen_frame = frame_;
    ++chunk.seen;
    return true;
}

// Keeps the members seen this frame and forgets the rest, which go through pending_ again if they
// are offered later.
void StaticChunks::merge_again(std::uint32_t index) {
    Chunk& chunk = chunks_[index];
    std::vector<Member> kept;
    for (const Member& m : chunk.members) {
        auto it = where_.find(m.renderer);
        if (it == where_.end() || it->second.chunk != index) continue;
        if (it->second.seen_frame == frame_)
            kept.push_back(m);
        else
            where_.erase(it);
    }
    chunk.members = std::move(kept);
    if (chunk.members.empty()) {
        // An emptied chunk keeps its slot, because where_ refers to chunks by index; the slot is
        // handed out again through free_.
        chunk.mesh = {};
        ++chunk.version;
        free_.push_back(index);
        return;
    }
    std::vector<StaticPiece> pieces;
    pieces.reserve(chunk.members.size());
    for (std::uint32_t i = 0; i < chunk.members.size(); ++i) {
        pieces.push_back(chunk.members[i].piece);
        // Dropped members shift the ones behind them, so the positions take() looks up are
        // renumbered.
        where_[chunk.members[i].renderer].member = i;
    }
    chunk.mesh = merge_pieces(pieces);
    chunk.centre = chunk.mesh.centre;
    chunk.radius = chunk.mesh.radius;
    chunk.seen = chunk.members.size();
    ++chunk.version;
}

void StaticChunks::add_chunks(std::vector<Member>& pieces) {
    // By square, then split where a square holds more than one mesh can index.
    std::map<std::pair<int, int>, std::vector<Member>> squares;
    for (Member& m : pieces) {
        // Rounding down rather than towards zero keeps pieces on either side of an axis in
        // separate squares.
        const Vec3 at(m.piece.model[3]);
        squares[{static_cast<int>(std::floor(at.x / kSquareMetres)),
                 static_cast<int>(std::floor(at.z / kSquareMetres))}]
            .push_back(std::move(m));
    }
    for (auto& [square, members] : squares) {
        for (std::size_t from = 0; from < members.size();) {
            std::size_t to = from, vertices = 0;
            // Fills a chunk up to the limit merge_pieces accepts: with shapes of 24 vertices, 2730
            // pieces (65520 vertices). A single shape must fit by itself, or the loop would not
            // advance.
            while (to < members.size() &&
                   vertices + members[to].piece.shape->vertices.size() <=
                       std::numeric_limits<std::uint16_t>::max())
                vertices += members[to++].piece.shape->vertices.size();
            std::uint32_t index;
            if (!free_.empty()) {
                index = free_.back();
                free_.pop_back();
            } else {
                index = static_cast<std::uint32_t>(chunks_.size());
                chunks_.emplace_back();
            }
            Chunk& chunk = chunks_[index];
            chunk.members.assign(std::make_move_iterator(members.begin() + from),
                                 std::make_move_iterator(members.begin() + to));
            // Must come before merge_again, which drops members without an entry for this chunk
            // and frame. The 0 is a placeholder it renumbers.
            for (const Member& m : chunk.members) where_[m.renderer] = {index, 0, frame_};
            merge_again(index);
            from = to;
        }
    }
}

void StaticChunks::end_frame() {
    // Going first lets slots emptied here be reused by the new chunks below.
    for (std::uint32_t i = 0; i < chunks_.size(); ++i)
        if (!chunks_[i].members.empty() && chunks_[i].seen != chunks_[i].members.size())
            merge_again(i);
    // Fewer pieces than this stay unmerged; begin_frame clears them, and they count again when
    // next offered.
    if (pending_.size() >= kMergeAtOnce) {
        add_chunks(pending_);
        pending_.clear();
    }
}

}  // namespace qv::window
