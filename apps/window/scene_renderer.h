#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/window/camera_rig.h"
#include "apps/window/drawn_pose.h"
#include "apps/window/effects_renderer.h"
#include "apps/window/gl.h"
#include "apps/window/scene_renderer_target.h"
#include "apps/window/shaders.h"
#include "apps/window/static_batch.h"
#include "engine/scene/assets.h"
#include "engine/ui/ui_layout.h"

namespace qv {
class Log;
class MeshRenderer;
class Object;
class Runtime;
}  // namespace qv

namespace qv::window {

class WheelPoses;

// Draws the 3D world: every MeshRenderer on a shown object with its materials, lit by the sun and
// the scene's lights, with fog; the sky behind them; then the see-through meshes and the effects
// (particles, glows, light pictures, trails). Objects that belong to the interface (with a
// RectTransform) are left to UiRenderer.
//
// The pieces that never move (the road, its barriers and markings, the buildings) are merged a
// square of ground at a time into one mesh each (StaticChunks), drawn in one call a square;
// where a police light or a headlight reaches a square, its pieces are drawn one by one as
// below, so the lights are tried only where they fall. The other solid meshes go out in a few
// instanced draws: one for each shape (and detail level) and set of lights that reach it, near
// to far within each so the depth test spares the shading of what is hidden. Spheres small on the screen are drawn coarser. The lights (police lights,
// headlights) are worked out per pixel only on the shapes they reach; a large flat piece they
// touch (the ground, a stretch of road) is cut so that only the patch within their reach tries
// them. At the engine's lowest quality level every light is worked out per vertex. The sky is
// drawn last, where nothing else was.
//
// Where the render scale is below 1 the world is drawn into a picture of its own, at that share
// of the window, and scaled up over the window; the interface is drawn over it at the window's
// size.
class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    void set_render_scale(const RenderScale& scale) { scale_ = scale; }
    // Draws the world over the whole of a window of `window` pixels and leaves the window bound.
    // `wheels` turns and steers the wheels of cars; it may be null. Only the pixels within
    // `shown` (window pixels from the bottom left) are drawn: outside it the caller covers the
    // world (the ad banners' strips).
    void draw(Runtime& rt, const CameraView& view, Vec2 window, WheelPoses* wheels,
              const UiRect& shown);
    // Draws object trees that are in no scene (a picture's own props) instead of the scene's,
    // into the framebuffer bound now, at its full `viewport` size and whatever the render scale:
    // they are shown where every object from `roots` down is active itself.
    void draw_detached(Runtime& rt, const std::vector<Object*>& roots, const CameraView& view,
                       Vec2 viewport);
    // The size the world was drawn at in the last frame, and its share of the window.
    Vec2 world_size() const { return world_size_; }
    float render_scale() const { return last_scale_; }
    // Triangles drawn in the last frame (the frame report prints them).
    std::size_t triangles() const { return triangles_; }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei count = 0;  // indices
        bool solid = true;
        float radius = 0;
        float half_extent = 0;  // a box's or a plane's across its own x and z; 0 for others
        bool merged = false;    // a square of static pieces, drawn as one identity instance
    };
    // What one mesh instance hands the vertex stage, in the order of its attributes.
    struct Instance {
        float model[16];
        float normal[9];
        float color[4];
        float pattern[4];  // the pattern's colour, and its kind
        float emission;
    };
    struct Item {
        const GpuMesh* mesh;
        Instance instance;
        Vec3 centre;
        float radius;  // of the sphere about `centre` that holds it
        float distance;
        bool mirrored;             // the model turns the mesh inside out (a negative scale)
        bool see_through;          // drawn blended, after the solid world
        std::uint32_t lights = 0;  // which of the frame's lights reach it
        bool pattern = false;
        float half_extent = 0;  // its mesh's; 0 once it has been cut
    };
    struct LightInfo {
        Vec3 position, color, direction;
        float range, cos_cutoff, distance;
    };
    static constexpr int kMaxLights = 8;
    // A program's switches: the number of lights in the low bits, then these.
    enum Switch : unsigned { kLightCount = 15, kPattern = 16, kLowQuality = 32 };

    void draw_roots(Runtime& rt, const std::vector<Object*>& roots, const CameraView& view,
                    Vec2 viewport, WheelPoses* wheels);
    const GpuMesh& mesh(const std::string& name, int level = 0);
    // A lit program and where its uniforms are, found once; and what of the frame it was last
    // given, so a run sends only what differs from the run before it on the same program.
    struct LitProgram {
        ShaderProgram program;
        GLint view_proj, sun_dir, sun_color, sky_ambient, ground_ambient, camera_pos, fog_color,
            fog_exp2, two_sided;
        GLint light_pos[kMaxLights], light_color[kMaxLights], light_dir[kMaxLights],
            light_inv_range[kMaxLights], light_cos[kMaxLights];
        std::uint64_t frame = 0;  // the draw the frame's values were sent for
        std::uint32_t lights = 0;
        int two_sided_value = -1;
    };
    LitProgram& program(unsigned switches);
    // `shift` moves a body the physics moves, and what is under it, to where it is drawn.
    // `settled`: no body is at or above `o`, so its pieces may be merged.
    void gather(Object& o, Runtime& rt, const CameraView& view, WheelPoses* wheels,
                const glm::mat4* shift, bool settled);
    // The merged squares in view and the static pieces drawn one by one this frame.
    void add_statics(const CameraView& view, double time);
    void upload_chunk(std::size_t index);
    void add_mesh(const MeshRenderer& mr, const glm::mat4& world, const CameraView& view,
                  double time);
    std::uint32_t lights_reaching(const Vec3& centre, float radius) const;
    void cut_out_lit_patches();
    void draw_sky(const CameraView& view);
    // Draws `items` in runs of the same mesh, lights and looks, in the order given.
    void draw_items(std::vector<const Item*>& items, const CameraView& view, bool low_quality);

    std::map<unsigned, LitProgram> programs_;
    std::uint64_t draws_ = 0;  // calls of draw_items, to tell one's values from the next's
    ShaderProgram sky_;
    GLuint sky_vao_ = 0, instance_vbo_ = 0, identity_vbo_ = 0;
    std::map<std::pair<std::string, int>, GpuMesh> meshes_;
    std::set<std::string> reported_;
    Log* log_ = nullptr;  // the drawn run's, for the meshes it lacks
    std::vector<Item> items_;
    std::vector<LightInfo> lights_;
    std::vector<Instance> batch_;
    StaticChunks statics_;
    std::vector<GpuMesh> chunk_meshes_;  // by chunk
    std::vector<std::uint32_t> chunk_versions_;
    DrawnShifts shifts_;
    EffectsRenderer effects_;
    RenderScale scale_;
    SceneTarget target_;
    float last_scale_ = 1;
    Vec2 world_size_{0, 0};
    std::size_t triangles_ = 0;
    float pixels_per_unit_ = 1;  // at unit distance, for the detail levels
    Vec3 view_position_{0, 0, 0};
    bool have_sun_ = false;
    bool detached_ = false;  // drawing trees outside the scene, whose objects were never shown
    Vec3 sun_dir_{0, -1, 0}, sun_color_{1, 1, 1};
};

}  // namespace qv::window
