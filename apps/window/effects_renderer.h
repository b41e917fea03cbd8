#pragma once

#include <map>
#include <memory>
#include <vector>

#include "apps/window/camera_rig.h"
#include "apps/window/gl.h"
#include "apps/window/shaders.h"
#include "apps/window/vertex_stream.h"
#include "engine/core/random.h"

namespace qv {
class Component;
class LineRenderer;
class ParticleSystem;
}  // namespace qv

namespace qv::window {

// World-space quads that are not lit: the glow around each light, sprite pictures (police light
// pictures), trails and particles. The models hold no particles, so the window keeps them: a
// playing system emits `rate` a second, each living about a second and a half.
class EffectsRenderer {
public:
    EffectsRenderer();

    void begin(const CameraView& view, float dt);
    void glow(const Vec3& position, float size, const Color& c);
    void sprite(const glm::mat4& world, const Color& c);
    void line(const LineRenderer& line, const glm::mat4* shift, const Color& c);
    void particles(ParticleSystem& system, const glm::mat4& world);
    // Draws what was gathered: blended quads, then the additive glows.
    void end();

private:
    struct Vertex {
        float x, y, z, u, v, r, g, b, a, shape;
    };
    struct Particle {
        Vec3 position, velocity;
        float age, life;
    };
    struct Emitter {
        std::weak_ptr<Component> owner;
        std::vector<Particle> particles;
        float carry = 0;
        float playing_for = 0;
        std::uint64_t seen_frame = 0;
    };
    void billboard(std::vector<Vertex>& out, const Vec3& c, float size, const Color& col,
                   float shape);

    ShaderProgram program_;
    VertexStream stream_;
    CameraView view_;
    Vec3 cam_right_{1, 0, 0}, cam_up_{0, 1, 0};
    float dt_ = 0;
    std::uint64_t frame_ = 0;
    std::vector<Vertex> blended_, additive_;
    std::map<const Component*, Emitter> emitters_;
    Random random_{7};
};

}  // namespace qv::window
