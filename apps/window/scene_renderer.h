#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/window/camera_rig.h"
#include "apps/window/effects_renderer.h"
#include "apps/window/gl.h"
#include "apps/window/shaders.h"
#include "engine/scene/assets.h"

namespace qv {
class MeshRenderer;
class Object;
class Runtime;
}  // namespace qv

namespace qv::window {

class WheelPoses;

// Draws the 3D world: the sky, every MeshRenderer on a shown object with its materials, lit by
// the sun and the scene's lights, with fog; then the effects (particles, glows, light pictures,
// trails). Objects that belong to the interface (with a RectTransform) are left to UiRenderer.
class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // `wheels` turns and steers the wheels of cars; it may be null.
    void draw(Runtime& rt, const CameraView& view, Vec2 viewport, const WheelPoses* wheels);
    // Triangles drawn in the last frame (the frame report prints them).
    std::size_t triangles() const { return triangles_; }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0;
        GLsizei count = 0;
    };
    struct Item {
        const GpuMesh* mesh;
        glm::mat4 model;
        Color color;
        Color pattern_color;
        int pattern;
        float emission;
        float distance;
    };
    struct LightInfo {
        Vec3 position, color, direction;
        float range, cos_cutoff, distance;
    };

    const GpuMesh& mesh(const std::string& name);
    void gather(Object& o, Runtime& rt, const CameraView& view, const WheelPoses* wheels,
                std::vector<LightInfo>& lights);
    void add_mesh(const MeshRenderer& mr, const glm::mat4& world, const CameraView& view,
                  double time);
    void draw_sky(const CameraView& view);
    void draw_items(const std::vector<Item>& items, const CameraView& view,
                    const std::vector<LightInfo>& lights, const Vec3& sun_dir,
                    const Vec3& sun_color);

    ShaderProgram lit_, sky_;
    GLuint sky_vao_ = 0;
    std::map<std::string, GpuMesh> meshes_;
    std::set<std::string> reported_;
    std::vector<Item> opaque_, transparent_;
    EffectsRenderer effects_;
    std::size_t triangles_ = 0;
    bool have_sun_ = false;
    Vec3 sun_dir_{0, -1, 0}, sun_color_{1, 1, 1};
};

}  // namespace qv::window
