/*
 * Gathers a frame's unlit quads into two vertex lists, one blended by alpha and one additive, and
 * hands both to the vertex stream at the end. begin must come first, since it empties the lists
 * and sets the camera axes, time step and frame number that the later calls read. Glows, sprites,
 * lines and particles then append world-space triangles, and end draws them. Emitters outlast the
 * frame, but end drops those whose system was not passed to particles since begin.
 */
#include "apps/window/effects_renderer.h"

#include <algorithm>
#include <cstddef>

#include "apps/window/gl_state.h"
#include "engine/render/render.h"
#include "engine/scene/component.h"

namespace qv::window {

namespace {
// Stored in the vertices, so quads of different shapes can share one list and one draw.
constexpr float kShapeSolid = 0, kShapeGlow = 1, kShapeDisc = 2;
constexpr std::size_t kMaxParticlesPerSystem = 600;
}  // namespace

EffectsRenderer::EffectsRenderer()
    : program_("effects", ShaderSources::quad_vertex(ShaderSources::effect_vertex).c_str(),
               ShaderSources::effect_fragment),
      stream_(sizeof(Vertex), {{0, 3, offsetof(Vertex, x)},
                               {1, 2, offsetof(Vertex, u)},
                               {2, 4, offsetof(Vertex, r)},
                               {3, 1, offsetof(Vertex, shape)}}) {}

void EffectsRenderer::begin(const CameraView& view, float dt) {
    view_ = view;
    cam_right_ = view.rotation * kRight;
    cam_up_ = view.rotation * kUp;
    // A clock that steps back would make particles younger, so a negative step counts as none.
    dt_ = std::max(0.f, dt);
    ++frame_;
    blended_.clear();
    additive_.clear();
}

void EffectsRenderer::billboard(std::vector<Vertex>& out, const Vec3& c, float size,
                                const Color& col, float shape) {
    // Half the size along the camera's own axes, so the quad faces the view whichever way the
    // camera turns.
    const Vec3 r = cam_right_ * (size * 0.5f), u = cam_up_ * (size * 0.5f);
    const Vec3 p[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i : {0, 1, 2, 0, 2, 3})
        out.push_back(
            {p[i].x, p[i].y, p[i].z, uv[i][0], uv[i][1], col.r, col.g, col.b, col.a, shape});
}

void EffectsRenderer::glow(const Vec3& position, float size, const Color& c) {
    billboard(additive_, position, size, c, kShapeGlow);
}

void EffectsRenderer::sprite(const glm::mat4& world, const Color& c) {
    // A unit square in the picture's own xy plane: the matrix gives it size, place and facing, so
    // unlike a billboard it does not turn to the camera.
    const Vec3 p[4] = {Vec3(world * Vec4(-0.5f, -0.5f, 0, 1)),
                       Vec3(world * Vec4(0.5f, -0.5f, 0, 1)), Vec3(world * Vec4(0.5f, 0.5f, 0, 1)),
                       Vec3(world * Vec4(-0.5f, 0.5f, 0, 1))};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i : {0, 1, 2, 0, 2, 3})
        blended_.push_back(
            {p[i].x, p[i].y, p[i].z, uv[i][0], uv[i][1], c.r, c.g, c.b, c.a, kShapeSolid});
    // A picture of a light also shines a little.
    glow(Vec3(world * Vec4(0, 0, 0, 1)), glm::length(Vec3(world[0])) * 2.5f,
         {c.r, c.g, c.b, 0.35f * c.a});
}

// Draws the segments as separate flat quads turned towards the camera, with no joint between
// neighbours. Fewer than two positions draw nothing.
void EffectsRenderer::line(const LineRenderer& line, const glm::mat4* shift, const Color& c) {
    const int n = line.position_count();
    auto at = [&](int i) {
        const Vec3 p = line.world_position(i);
        return shift ? Vec3(*shift * Vec4(p, 1.f)) : p;
    };
    // The floor keeps a line of width 0 visible, 0.02 across.
    const float half = std::max(0.01f, line.width * 0.5f);
    for (int i = 0; i + 1 < n; ++i) {
        const Vec3 a = at(i), b = at(i + 1);
        const Vec3 along = b - a;
        if (glm::length(along) < 1e-5f) continue;
        const Vec3 to_cam = view_.position - (a + b) * 0.5f;
        Vec3 side = glm::cross(along, to_cam);
        // A segment seen end on has no sideways direction, so the up axis stands in; if the
        // segment is vertical as well, it is skipped, as normalising a zero vector would give
        // NaNs.
        if (glm::length(side) < 1e-5f) side = glm::cross(along, kUp);
        if (glm::length(side) < 1e-5f) continue;
        side = glm::normalize(side) * half;
        const Vec3 p[4] = {a - side, a + side, b + side, b - side};
        for (int k : {0, 1, 2, 0, 2, 3})
            blended_.push_back(
                {p[k].x, p[k].y, p[k].z, 0.5f, 0.5f, c.r, c.g, c.b, c.a, kShapeSolid});
    }
}

void EffectsRenderer::particles(ParticleSystem& system, const glm::mat4& world) {
    Emitter& e = emitters_[&system];
    // The key is a bare address, which a new system can take over from a destroyed one. The weak
    // pointer tells them apart, so old particles are not inherited; an emitter just made has no
    // owner and comes this way too.
    if (e.owner.expired() || e.owner.lock().get() != &system) {
        e = Emitter{};
        e.owner = system.weak_from_this();
    }
    e.seen_frame = frame_;
    const Vec3 origin(world * Vec4(0, 0, 0, 1));
    Vec3 up(world * Vec4(0, 1, 0, 0));
    // A matrix that flattens the y axis leaves no direction to normalise.
    up = glm::length(up) > 1e-5f ? glm::normalize(up) : kUp;
    // Particles live 70 to 100% of this: a duration of 5 is cut to 1.5, giving 1.05 to 1.5
    // seconds.
    const float life = std::clamp(system.duration, 0.3f, 1.5f);

    if (system.is_playing()) {
        e.playing_for += dt_;
        const bool emitting = system.looping || e.playing_for <= system.duration;
        if (emitting) {
            // The carry keeps fractions of a particle between frames: a rate of 30 at 1/60 s adds
            // 0.5 a frame, so one is born every second frame.
            e.carry += std::max(0.f, system.rate) * dt_;
            while (e.carry >= 1 && e.particles.size() < kMaxParticlesPerSystem) {
                e.carry -= 1;
                const Vec3 spread{random_.range(-1.f, 1.f), random_.range(-0.3f, 0.3f),
                                  random_.range(-1.f, 1.f)};
                e.particles.push_back({origin, (up + spread * 0.45f) * system.speed, 0,
                                       life * random_.range(0.7f, 1.f)});
            }
            // At the particle limit the carry would pile up and burst out once there was room;
            // this leaves at most one owed.
            e.carry = std::min(e.carry, 1.f);
        }
    } else {
        // Stopping ends the emission and rewinds its clock, while particles already out go on
        // ageing below.
        e.playing_for = 0;
        e.carry = 0;
    }
    for (auto& p : e.particles) {
        p.age += dt_;
        p.velocity.y -= 1.5f * dt_;
        p.position += p.velocity * dt_;
    }
    std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.life; });
    for (const auto& p : e.particles) {
        // Falls from 1 towards 0 over a life: the disc grows from 0.6 to 1.2 of the size as its
        // alpha fades.
        const float k = 1 - p.age / p.life;
        const Color c = system.color;
        billboard(blended_, p.position, system.size * (0.6f + 0.6f * (1 - k)),
                  {c.r, c.g, c.b, c.a * k}, kShapeDisc);
    }
}

void EffectsRenderer::end() {
    // Systems not seen this frame were hidden or destroyed: their particles go with them.
    std::erase_if(emitters_, [this](const auto& kv) { return kv.second.seen_frame != frame_; });
    if (blended_.empty() && additive_.empty()) return;
    program_.use();
    glUniformMatrix4fv(program_.uniform("u_view_proj"), 1, GL_FALSE, &view_.view_projection[0][0]);
    GlState& gl = GlState::get();
    gl.cull(false);
    gl.depth_test(true);
    gl.depth_func(GL_LESS);
    // Quads are hidden by nearer solid things but leave no depth themselves, or one would cut out
    // those drawn after it.
    gl.depth_write(false);
    gl.blend(true);
    gl.blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    stream_.draw(blended_);
    gl.blend_func(GL_SRC_ALPHA, GL_ONE);
    stream_.draw(additive_);
    // Clearing the depth buffer obeys this mask too, so it must not stay off for the next frame.
    gl.depth_write(true);
}

}  // namespace qv::window
