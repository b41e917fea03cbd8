#include "apps/window/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "apps/window/mesh_builder.h"
#include "apps/window/wheel_poses.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"

namespace qv::window {

namespace {

constexpr int kMaxLights = 8;
constexpr float kCoinTurnDegreesPerSecond = 120;
constexpr float kFogDensity = 0.0035f;

Vec3 rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

Color times(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// A textured material (a livery, a flag, a plate) gets one of four patterns, picked by its
// picture's name, so different pictures look different without shipping any.
int pattern_for(const std::string& texture) {
    if (texture.empty()) return 0;
    return static_cast<int>(std::hash<std::string>{}(texture) % 4) + 1;
}

}  // namespace

SceneRenderer::SceneRenderer()
    : lit_("lit", ShaderSources::lit_vertex, ShaderSources::lit_fragment),
      sky_("sky", ShaderSources::sky_vertex, ShaderSources::sky_fragment) {
    glGenVertexArrays(1, &sky_vao_);
}

SceneRenderer::~SceneRenderer() {
    for (auto& [name, m] : meshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteVertexArrays(1, &sky_vao_);
}

const SceneRenderer::GpuMesh& SceneRenderer::mesh(const std::string& requested) {
    const std::string name = MeshBuilder::known(requested) ? requested : "box";
    if (name != requested && reported_.insert(requested).second)
        if (Runtime* rt = Runtime::current())
            rt->log().info("window: no mesh named '" + requested + "'; drawing a box");
    auto it = meshes_.find(name);
    if (it != meshes_.end()) return it->second;
    const auto verts = MeshBuilder::build(name);
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)),
                 verts.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(verts.size());
    return meshes_.emplace(name, m).first->second;
}

void SceneRenderer::add_mesh(const MeshRenderer& mr, const glm::mat4& world, const CameraView& view,
                             double time) {
    const MaterialRef base = mr.material_at(0);
    Item it;
    it.mesh = &mesh(mr.mesh);
    it.model = world;
    if (mr.mesh == "coin")
        it.model =
            world *
            glm::mat4_cast(angle_axis(
                static_cast<float>(std::fmod(time * kCoinTurnDegreesPerSecond, 360.0)), kUp));
    it.color = base ? base->color : Color{0.8f, 0.8f, 0.8f, 1};
    it.emission = base ? base->emission : 0;
    it.pattern = base ? pattern_for(base->texture) : 0;
    it.pattern_color = {1, 1, 1, 1};
    // Extra slots are decals over the body: the first with a picture shows as the pattern.
    for (std::size_t i = 1; i <= mr.materials.size(); ++i)
        if (auto m = mr.material_at(i); m && !m->texture.empty()) {
            it.pattern = pattern_for(m->texture);
            it.pattern_color = m->color;
            break;
        }
    if (base && !base->texture.empty() && it.pattern_color == Color{1, 1, 1, 1})
        it.pattern_color = {it.color.r * 0.35f, it.color.g * 0.35f, it.color.b * 0.35f, 1};
    it.distance = glm::length(Vec3(world[3]) - view.position);
    (it.color.a < 0.999f ? transparent_ : opaque_).push_back(it);
}

void SceneRenderer::gather(Object& o, Runtime& rt, const CameraView& view, const WheelPoses* wheels,
                           std::vector<LightInfo>& lights) {
    if (!o.active_in_hierarchy() || o.destroy_pending()) return;
    if (o.get_component<RectTransform>()) return;  // the interface draws itself
    glm::mat4 world = o.transform().world_matrix();
    if (wheels) world = world * glm::mat4_cast(wheels->pose(o));
    for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        Component* comp = c.get();
        if (auto* mr = dynamic_cast<MeshRenderer*>(comp)) {
            add_mesh(*mr, world, view, rt.clock().time());
        } else if (auto* sr = dynamic_cast<SpriteRenderer*>(comp)) {
            Color col = sr->color;
            if (sr->sprite) col = times(col, sr->sprite->color);
            effects_.sprite(world, col);
        } else if (auto* light = dynamic_cast<Light*>(comp)) {
            if (light->intensity <= 0) continue;
            const Vec3 col = rgb(light->color) * light->intensity;
            const Vec3 pos = o.transform().position();
            const Vec3 dir = glm::normalize(o.transform().forward());
            if (light->lightType == "directional") {
                if (!have_sun_) {
                    have_sun_ = true;
                    sun_dir_ = dir;
                    sun_color_ = col;
                }
                continue;
            }
            const bool spot = light->lightType == "spot";
            LightInfo li{
                pos,
                col,
                dir,
                std::max(0.1f, light->range),
                spot ? std::cos(glm::radians(std::clamp(light->spotAngle, 1.f, 179.f) * 0.5f))
                     : -2.f,
                glm::length(pos - view.position)};
            lights.push_back(li);
            const float size = std::clamp(light->range * 0.12f, 0.4f, 3.f);
            effects_.glow(pos, size,
                          {light->color.r, light->color.g, light->color.b,
                           std::min(1.f, 0.55f * light->intensity)});
        } else if (auto* line = dynamic_cast<LineRenderer*>(comp)) {
            Color col = line->color;
            if (line->material) col = times(col, line->material->color);
            effects_.line(*line, col);
        } else if (auto* ps = dynamic_cast<ParticleSystem*>(comp)) {
            effects_.particles(*ps, world);
        }
    }
    for (auto& ch : o.children()) gather(*ch, rt, view, wheels, lights);
}

void SceneRenderer::draw_sky(const CameraView& view) {
    const Vec3 top = rgb(view.background);
    const Vec3 horizon = glm::mix(top, Vec3{0.92f, 0.94f, 0.96f}, 0.55f);
    const Vec3 ground = horizon * 0.8f;
    const glm::mat4 inv = glm::inverse(view.view_projection);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    sky_.use();
    glUniformMatrix4fv(sky_.uniform("u_inv_view_proj"), 1, GL_FALSE, &inv[0][0]);
    glUniform3fv(sky_.uniform("u_top"), 1, &top[0]);
    glUniform3fv(sky_.uniform("u_horizon"), 1, &horizon[0]);
    glUniform3fv(sky_.uniform("u_ground"), 1, &ground[0]);
    glBindVertexArray(sky_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

void SceneRenderer::draw_items(const std::vector<Item>& items, const CameraView& view,
                               const std::vector<LightInfo>& lights, const Vec3& sun_dir,
                               const Vec3& sun_color) {
    if (items.empty()) return;
    lit_.use();
    const Vec3 sky = rgb(view.background);
    const Vec3 fog = glm::mix(sky, Vec3{0.92f, 0.94f, 0.96f}, 0.55f);
    const Vec3 sky_amb = sky * 0.45f + Vec3(0.12f);
    const Vec3 ground_amb = Vec3{0.22f, 0.2f, 0.18f};
    glUniformMatrix4fv(lit_.uniform("u_view_proj"), 1, GL_FALSE, &view.view_projection[0][0]);
    glUniform3fv(lit_.uniform("u_sun_dir"), 1, &sun_dir[0]);
    glUniform3fv(lit_.uniform("u_sun_color"), 1, &sun_color[0]);
    glUniform3fv(lit_.uniform("u_sky_ambient"), 1, &sky_amb[0]);
    glUniform3fv(lit_.uniform("u_ground_ambient"), 1, &ground_amb[0]);
    glUniform3fv(lit_.uniform("u_camera_pos"), 1, &view.position[0]);
    glUniform3fv(lit_.uniform("u_fog_color"), 1, &fog[0]);
    glUniform1f(lit_.uniform("u_fog_density"), kFogDensity);
    const int n = static_cast<int>(std::min<std::size_t>(lights.size(), kMaxLights));
    glUniform1i(lit_.uniform("u_light_count"), n);
    for (int i = 0; i < n; ++i) {
        const auto& l = lights[static_cast<std::size_t>(i)];
        const std::string k = "[" + std::to_string(i) + "]";
        glUniform3fv(lit_.uniform(("u_light_pos" + k).c_str()), 1, &l.position[0]);
        glUniform3fv(lit_.uniform(("u_light_color" + k).c_str()), 1, &l.color[0]);
        glUniform3fv(lit_.uniform(("u_light_dir" + k).c_str()), 1, &l.direction[0]);
        glUniform1f(lit_.uniform(("u_light_range" + k).c_str()), l.range);
        glUniform1f(lit_.uniform(("u_light_cos" + k).c_str()), l.cos_cutoff);
    }
    const GLint u_model = lit_.uniform("u_model"), u_normal = lit_.uniform("u_normal_mat");
    const GLint u_color = lit_.uniform("u_color"), u_emission = lit_.uniform("u_emission");
    const GLint u_pattern = lit_.uniform("u_pattern"), u_pcolor = lit_.uniform("u_pattern_color");
    for (const Item& it : items) {
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
        glUniformMatrix4fv(u_model, 1, GL_FALSE, &it.model[0][0]);
        glUniformMatrix3fv(u_normal, 1, GL_FALSE, &nm[0][0]);
        glUniform4f(u_color, it.color.r, it.color.g, it.color.b, it.color.a);
        glUniform4f(u_pcolor, it.pattern_color.r, it.pattern_color.g, it.pattern_color.b, 1);
        glUniform1i(u_pattern, it.pattern);
        glUniform1f(u_emission, it.emission);
        glBindVertexArray(it.mesh->vao);
        glDrawArrays(GL_TRIANGLES, 0, it.mesh->count);
        triangles_ += static_cast<std::size_t>(it.mesh->count / 3);
    }
    glBindVertexArray(0);
}

void SceneRenderer::draw(Runtime& rt, const CameraView& view, Vec2 viewport,
                         const WheelPoses* wheels) {
    triangles_ = 0;
    opaque_.clear();
    transparent_.clear();
    have_sun_ = false;
    glViewport(0, 0, static_cast<GLsizei>(viewport.x), static_cast<GLsizei>(viewport.y));
    glDisable(GL_CULL_FACE);
    glClearColor(view.background.r, view.background.g, view.background.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_sky(view);

    effects_.begin(view, rt.clock().delta_time());
    std::vector<LightInfo> lights;
    for (Object* root : rt.roots()) gather(*root, rt, view, wheels, lights);
    std::sort(lights.begin(), lights.end(),
              [](const LightInfo& a, const LightInfo& b) { return a.distance < b.distance; });
    const Vec3 sun_dir = have_sun_ ? sun_dir_ : glm::normalize(Vec3{-0.35f, -1.f, 0.45f});
    const Vec3 sun_color = have_sun_ ? sun_color_ : Vec3{0.85f, 0.82f, 0.76f};

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Near to far, so the depth test spares the shading of what is hidden.
    std::sort(opaque_.begin(), opaque_.end(),
              [](const Item& a, const Item& b) { return a.distance < b.distance; });
    draw_items(opaque_, view, lights, sun_dir, sun_color);
    std::sort(transparent_.begin(), transparent_.end(),
              [](const Item& a, const Item& b) { return a.distance > b.distance; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    draw_items(transparent_, view, lights, sun_dir, sun_color);
    glDepthMask(GL_TRUE);
    effects_.end();
}

}  // namespace qv::window
