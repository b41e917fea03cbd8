#include "apps/window/scene_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "apps/window/gl_state.h"
#include "apps/window/light_reach.h"
#include "apps/window/mesh_builder.h"
#include "apps/window/wheel_poses.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"

namespace qv::window {

namespace {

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
    // 0 is kept for "no picture", so a picture gives 1 to 4. std::hash may differ between standard
    // libraries, and with it the pattern a picture gets.
    return static_cast<int>(std::hash<std::string>{}(texture) % 4) + 1;
}

}  // namespace

// Returns a mask with bit i set when lights_[i] may reach the sphere. It tests the sphere and not
// the mesh, so it can name a light that touches nothing, but a light it leaves out adds nothing.
std::uint32_t SceneRenderer::lights_reaching(const Vec3& centre, float radius) const {
    std::uint32_t mask = 0;
    const std::size_t n = std::min<std::size_t>(lights_.size(), kMaxLights);
    for (std::size_t i = 0; i < n; ++i) {
        const LightInfo& l = lights_[i];
        const Vec3 to = centre - l.position;
        const float d = glm::length(to);
        if (d >= l.range + radius) continue;
        // A point light carries a cutoff of -2, which no cosine can be, so -1.5 tells the two
        // kinds apart. When the light is inside the sphere the cone test is skipped, which also
        // keeps `to / d` from dividing by zero.
        if (l.cos_cutoff > -1.5f && d > radius) {
            // Outside the cone by more than the sphere's own angle: no light falls on it.
            const float off = std::acos(std::clamp(glm::dot(to / d, l.direction), -1.f, 1.f));
            // Seen from the light, a sphere of radius 5 at distance 10 spans asin(0.5) = 30
            // degrees to each side. With a cone of 20 degrees to each side, a centre 45 degrees
            // off the axis still counts (45 - 30 = 15) and one at 55 does not (25).
            if (off - std::asin(std::min(1.f, radius / d)) > std::acos(l.cos_cutoff)) continue;
        }
        mask |= 1u << i;
    }
    return mask;
}

// The lights reach a few metres, but a large flat piece (the ground, a long stretch of road) that
// one of them touches would have every pixel of it try them all. Such a piece is drawn as the
// patch the lights can reach, across its own x and z, and the cells around that patch, which
// the lights leave as they are.
void SceneRenderer::cut_out_lit_patches() {
    // The unlit cells reach this far under their neighbours, so that no seam opens between the
    // cells; where they overlap the lit patch the lights add nothing.
    constexpr float kOverlapMetres = 0.02f;
    std::vector<LightReach> reaching;
    const std::size_t count = items_.size();
    for (std::size_t k = 0; k < count; ++k) {
        if (items_[k].half_extent <= 0 || !items_[k].lights) continue;
        const Item whole = items_[k];
        const glm::mat4 model = glm::make_mat4(whole.instance.model);
        const float h = whole.half_extent;
        const float sx = glm::length(Vec3(model[0])), sz = glm::length(Vec3(model[2]));
        reaching.clear();
        for (std::size_t i = 0; i < lights_.size() && i < kMaxLights; ++i)
            if (whole.lights & (1u << i))
                reaching.push_back({lights_[i].position, lights_[i].direction, lights_[i].range,
                                    lights_[i].cos_cutoff});
        const LocalRect patch = light_reach(model, h, reaching);
        if (patch.empty()) {
            items_[k].lights = 0;
            continue;
        }
        // Cutting pays only where the patch is a small part of the piece. A pattern follows
        // the piece's own coordinates, which its cells would each start again.
        if (whole.pattern || patch.area() > 0.5f * (2 * h) * (2 * h)) continue;
        bool first = true;
        for (const PatchCell& piece : cut_around_patch(patch, h, kOverlapMetres / sx,
                                                       kOverlapMetres / sz)) {
            const auto [a, b, c, d] = piece.rect;
            const glm::mat4 cell =
                model * glm::translate(glm::mat4(1), Vec3((a + b) / 2, 0, (c + d) / 2)) *
                glm::scale(glm::mat4(1), Vec3((b - a) / (2 * h), 1, (d - c) / (2 * h)));
            Item it = whole;
            const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(cell)));
            std::copy_n(&cell[0][0], 16, it.instance.model);
            std::copy_n(&nm[0][0], 9, it.instance.normal);
            it.centre = Vec3(cell[3]);
            it.radius = whole.radius * std::max(b - a, d - c) / (2 * h);
            it.distance = glm::length(it.centre - view_position_);
            it.lights = piece.lit ? whole.lights : 0;
            it.half_extent = 0;
            if (first)
                items_[k] = it;
            else
                items_.push_back(it);
            first = false;
        }
    }
}

void SceneRenderer::add_mesh(const MeshRenderer& mr, const glm::mat4& world, const CameraView& view,
                             double time) {
    const MaterialRef base = mr.material_at(0);
    glm::mat4 model = world;
    if (mr.mesh == "coin")
        model = world * glm::mat4_cast(angle_axis(
                            static_cast<float>(std::fmod(time * kCoinTurnDegreesPerSecond, 360.0)),
                            kUp));
    const Color color = base ? base->color : kUnpainted;
    int pattern = base ? pattern_for(base->texture) : 0;
    Color pattern_color{1, 1, 1, 1};
    // Extra slots are decals over the body: the first with a picture shows as the pattern.
    for (std::size_t i = 1; i <= mr.materials.size(); ++i)
        if (auto m = mr.material_at(i); m && !m->texture.empty()) {
            pattern = pattern_for(m->texture);
            pattern_color = m->color;
            break;
        }
    if (base && !base->texture.empty() && pattern_color == Color{1, 1, 1, 1})
        pattern_color = {color.r * 0.35f, color.g * 0.35f, color.b * 0.35f, 1};

    const glm::mat3 linear(model);
    const Vec3 centre(model[3]);
    const float scale = std::max({glm::length(linear[0]), glm::length(linear[1]),
                                  glm::length(linear[2])});
    const float distance = glm::length(centre - view.position);
    const GpuMesh& full = mesh(mr.mesh);
    const float radius = full.radius * scale;
    // Nothing is drawn that lies wholly outside the view.
    if (!view.may_see(centre, radius)) return;
    // The level of detail from the size of the shape's round outline on the screen.
    const float round = mr.mesh == "sphere" ? radius : MeshBuilder::round_radius(mr.mesh, linear);
    const float screen_radius =
        round * pixels_per_unit_ / std::max(distance - radius, view.near_clip);
    const int level = MeshBuilder::level_for(mr.mesh, screen_radius);

    Item it;
    it.mesh = level == 0 ? &full : &mesh(mr.mesh, level);
    const glm::mat3 nm = glm::transpose(glm::inverse(linear));
    std::copy_n(&model[0][0], 16, it.instance.model);
    std::copy_n(&nm[0][0], 9, it.instance.normal);
    const float c[4] = {color.r, color.g, color.b, color.a};
    std::copy_n(c, 4, it.instance.color);
    const float p[4] = {pattern_color.r, pattern_color.g, pattern_color.b,
                        static_cast<float>(pattern)};
    std::copy_n(p, 4, it.instance.pattern);
    it.instance.emission = base ? base->emission : 0;
    it.centre = centre;
    it.radius = radius;
    it.distance = distance;
    it.mirrored = glm::determinant(linear) < 0;
    it.see_through = color.a < 0.999f;
    it.pattern = pattern > 0;
    it.half_extent = it.mesh->half_extent;
    items_.push_back(it);
}

void SceneRenderer::gather(Object& o, Runtime& rt, const CameraView& view,
                           WheelPoses* wheels, const glm::mat4* shift, bool settled) {
    if (!(detached_ ? o.active_self() : o.active_in_hierarchy()) || o.destroy_pending()) return;
    if (o.get_component<RectTransform>()) return;  // the interface draws itself
    if (const glm::mat4* moved = shifts_.find(o)) shift = moved;
    settled = StaticChunks::settled(o, settled && !shift);
    glm::mat4 world = o.transform().world_matrix();
    if (shift) world = *shift * world;
    for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        Component* comp = c.get();
        if (auto* mr = dynamic_cast<MeshRenderer*>(comp)) {
            if (statics_.offer(*mr, world, settled)) continue;
            if (wheels && mr->mesh == "wheel" && o.parent())
                add_mesh(*mr, world * glm::mat4_cast(wheels->pose(o)), view, rt.clock().time());
            else
                add_mesh(*mr, world, view, rt.clock().time());
        } else if (auto* sr = dynamic_cast<SpriteRenderer*>(comp)) {
            Color col = sr->color;
            if (sr->sprite) col = times(col, sr->sprite->color);
            effects_.sprite(world, col);
        } else if (auto* light = dynamic_cast<Light*>(comp)) {
            if (light->intensity <= 0) continue;
            const Vec3 col = rgb(light->color) * light->intensity;
            Vec3 pos = o.transform().position();
            Vec3 dir = glm::normalize(o.transform().forward());
            if (shift) {
                pos = Vec3(*shift * Vec4(pos, 1.f));
                dir = Vec3(*shift * Vec4(dir, 0.f));
            }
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
            lights_.push_back(li);
            const float size = std::clamp(light->range * 0.12f, 0.4f, 3.f);
            effects_.glow(pos, size,
                          {light->color.r, light->color.g, light->color.b,
                           std::min(1.f, 0.55f * light->intensity)});
        } else if (auto* line = dynamic_cast<LineRenderer*>(comp)) {
            Color col = line->color;
            if (line->material) col = times(col, line->material->color);
            effects_.line(*line, shift, col);
        } else if (auto* ps = dynamic_cast<ParticleSystem*>(comp)) {
            effects_.particles(*ps, world);
        }
    }
    for (auto& ch : o.children()) gather(*ch, rt, view, wheels, shift, settled);
}

void SceneRenderer::add_statics(const CameraView& view, double time) {
    statics_.end_frame();
    for (const StaticChunks::Member& m : statics_.loose())
        add_mesh(*m.renderer, m.piece.model, view, time);
    auto& chunks = statics_.chunks();
    // Before any item points into it.
    chunk_meshes_.resize(std::max(chunk_meshes_.size(), chunks.size()));
    chunk_versions_.resize(chunk_meshes_.size(), ~0u);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const StaticChunks::Chunk& chunk = chunks[i];
        if (chunk_versions_[i] != chunk.version) upload_chunk(i);
        if (chunk.members.empty() || !view.may_see(chunk.centre, chunk.radius)) continue;
        if (lights_reaching(chunk.centre, chunk.radius)) {
            // Drawn one by one, so the light is tried on the pieces it reaches alone.
            for (const StaticChunks::Member& m : chunk.members)
                add_mesh(*m.renderer, m.piece.model, view, time);
            continue;
        }
        Item it{};
        it.mesh = &chunk_meshes_[i];
        it.centre = chunk.centre;
        it.radius = chunk.radius;
        it.distance = glm::length(chunk.centre - view.position);
        items_.push_back(it);
    }
}

void SceneRenderer::draw_sky(const CameraView& view) {
    const Vec3 top = rgb(view.background);
    const Vec3 horizon = glm::mix(top, rgb(view.haze), 0.55f);
    const Vec3 ground = horizon * 0.8f;
    const glm::mat4 inv = glm::inverse(view.view_projection);
    // Last of the solid world and only where nothing was drawn: at the far plane, under the
    // depth test.
    GlState& gl = GlState::get();
    gl.cull(false);
    gl.depth_test(true);
    gl.depth_func(GL_LEQUAL);
    gl.depth_write(false);
    sky_.use();
    glUniformMatrix4fv(sky_.uniform("u_inv_view_proj"), 1, GL_FALSE, &inv[0][0]);
    glUniform3fv(sky_.uniform("u_top"), 1, &top[0]);
    glUniform3fv(sky_.uniform("u_horizon"), 1, &horizon[0]);
    glUniform3fv(sky_.uniform("u_ground"), 1, &ground[0]);
    // Rows close enough that the steep change just over the horizon blends within a level of
    // the colour.
    constexpr int kSkyColumns = 8, kSkyRows = 48;
    glUniform2i(sky_.uniform("u_cells"), kSkyColumns, kSkyRows);
    gl.bind_vertex_array(sky_vao_);
    gl.draw_arrays(GL_TRIANGLE_STRIP, 0, kSkyRows * (2 * kSkyColumns + 4) - 2);
    gl.depth_write(true);
    gl.depth_func(GL_LESS);
}

void SceneRenderer::draw_items(std::vector<const Item*>& items, const CameraView& view,
                               bool low_quality) {
    if (items.empty()) return;
    ++draws_;
    GlState& gl = GlState::get();
    const Vec3 sky = rgb(view.background);
    const Vec3 fog = glm::mix(sky, rgb(view.haze), 0.55f);
    const Vec3 sky_amb = sky * 0.45f + Vec3(0.12f);
    const Vec3 ground_amb = Vec3{0.22f, 0.2f, 0.18f};
    const Vec3 sun_dir = have_sun_ ? sun_dir_ : glm::normalize(Vec3{-0.35f, -1.f, 0.45f});
    const Vec3 sun_color = have_sun_ ? sun_color_ : Vec3{0.85f, 0.82f, 0.76f};
    auto same_run = [](const Item& a, const Item& b) {
        return a.mesh == b.mesh && a.lights == b.lights && a.pattern == b.pattern &&
               a.mirrored == b.mirrored && a.see_through == b.see_through;
    };
    for (std::size_t first = 0; first < items.size();) {
        const Item& head = *items[first];
        std::size_t end = first + 1;
        while (end < items.size() && same_run(head, *items[end])) ++end;
        batch_.clear();
        for (std::size_t i = first; i < end; ++i) batch_.push_back(items[i]->instance);

        const auto light_count = static_cast<unsigned>(std::popcount(head.lights));
        const unsigned switches = light_count | (head.pattern ? kPattern : 0u) |
                                  (low_quality ? kLowQuality : 0u);
        LitProgram& p = program(switches);
        p.program.use();
        if (p.frame != draws_) {
            // The same for every run of this draw.
            p.frame = draws_;
            p.lights = ~0u;
            glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, &view.view_projection[0][0]);
            glUniform3fv(p.sun_dir, 1, &sun_dir[0]);
            glUniform3fv(p.sun_color, 1, &sun_color[0]);
            glUniform3fv(p.sky_ambient, 1, &sky_amb[0]);
            glUniform3fv(p.ground_ambient, 1, &ground_amb[0]);
            glUniform3fv(p.camera_pos, 1, &view.position[0]);
            glUniform3fv(p.fog_color, 1, &fog[0]);
            glUniform1f(p.fog_exp2, kFogDensity * kFogDensity / std::numbers::ln2_v<float>);
        }
        const int two_sided = head.mesh->solid ? 0 : 1;
        if (p.two_sided_value != two_sided) {
            p.two_sided_value = two_sided;
            glUniform1i(p.two_sided, two_sided);
        }
        if (head.lights && p.lights != head.lights) {
            // Only the lights that reach these instances, so the pixels do not try the others.
            p.lights = head.lights;
            int n = 0;
            for (std::size_t i = 0; i < lights_.size() && i < kMaxLights; ++i) {
                if (!(head.lights & (1u << i))) continue;
                const LightInfo& l = lights_[i];
                glUniform3fv(p.light_pos[n], 1, &l.position[0]);
                glUniform3fv(p.light_color[n], 1, &l.color[0]);
                glUniform3fv(p.light_dir[n], 1, &l.direction[0]);
                glUniform1f(p.light_inv_range[n], 1 / l.range);
                glUniform1f(p.light_cos[n], l.cos_cutoff);
                ++n;
            }
        }
        // The view mirrors z, so a face wound counter-clockwise seen from outside comes out
        // clockwise on the screen; a mirrored model turns that round again. A see-through solid
        // shows its far side through its near one.
        gl.cull(head.mesh->solid && !head.see_through);
        gl.front_face(head.mirrored ? GL_CCW : GL_CW);
        if (!head.mesh->merged) {
            glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(batch_.size() * sizeof(Instance)), batch_.data(),
                         GL_STREAM_DRAW);
        }
        gl.bind_vertex_array(head.mesh->vao);
        const auto count = static_cast<GLsizei>(batch_.size());
        gl.draw_elements(GL_TRIANGLES, head.mesh->count, GL_UNSIGNED_SHORT, 0, count);
        triangles_ += static_cast<std::size_t>(head.mesh->count / 3) * batch_.size();
        first = end;
    }
}

void SceneRenderer::draw(Runtime& rt, const CameraView& view, Vec2 window,
                         WheelPoses* wheels, const UiRect& shown) {
    detached_ = false;
    last_scale_ = scale_.for_frame(window, rt.quality_level());
    const bool direct = last_scale_ >= RenderScale::kMax;
    world_size_ = direct ? window : RenderScale::target_size(window, last_scale_);
    if (direct)
        target_.draw_to_window(window);
    else
        target_.begin(world_size_);
    // The pixels a banner covers are neither drawn nor scaled up: on a software rasteriser
    // they cost as much as any others.
    const bool clipped = shown.min.x > 0 || shown.min.y > 0 || shown.max.x < window.x ||
                         shown.max.y < window.y;
    auto clip_to = [&](Vec2 size) {
        if (!clipped) return;
        const Vec2 k = size / window;
        const int x0 = static_cast<int>(std::floor(shown.min.x * k.x));
        const int y0 = static_cast<int>(std::floor(shown.min.y * k.y));
        const int x1 = static_cast<int>(std::ceil(shown.max.x * k.x));
        const int y1 = static_cast<int>(std::ceil(shown.max.y * k.y));
        GlState::get().scissor(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0));
    };
    clip_to(world_size_);
    draw_roots(rt, rt.roots(), view, world_size_, wheels);
    if (!direct) {
        clip_to(window);
        target_.present(window);
    }
    GlState::get().scissor(0, 0, 0, 0);
}

// Draws the given objects into whatever framebuffer is bound, without scaling, clipping or wheel
// poses. It shares the frame's lists with draw(), so afterwards triangles_ counts this pass alone.
void SceneRenderer::draw_detached(Runtime& rt, const std::vector<Object*>& roots,
                                  const CameraView& view, Vec2 viewport) {
    detached_ = true;
    glViewport(0, 0, static_cast<GLsizei>(viewport.x), static_cast<GLsizei>(viewport.y));
    draw_roots(rt, roots, view, viewport, nullptr);
    detached_ = false;
}

void SceneRenderer::draw_roots(Runtime& rt, const std::vector<Object*>& roots,
                               const CameraView& view, Vec2 viewport, WheelPoses* wheels) {
    log_ = &rt.log();
    triangles_ = 0;
    items_.clear();
    lights_.clear();
    have_sun_ = false;
    // The detail levels follow the pixels the world is drawn in, not the window's.
    pixels_per_unit_ = view.projection[1][1] * viewport.y * 0.5f;
    view_position_ = view.position;
    GlState& gl = GlState::get();
    gl.cull(false);
    gl.depth_write(true);  // a masked depth buffer would not be cleared
    glClearColor(view.background.r, view.background.g, view.background.b, 1);
    // The sky fills every pixel the world leaves, so a software rasteriser, which would pay a
    // pass over the whole picture for it, is spared the colour clear; a tiled GPU wants it.
    glClear(gl.software() ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    effects_.begin(view, rt.clock().delta_time());
    if (detached_)
        shifts_ = {};
    else
        shifts_.gather(rt);
    if (!detached_) statics_.begin_frame();
    for (Object* root : roots) gather(*root, rt, view, wheels, nullptr, !detached_);
    std::sort(lights_.begin(), lights_.end(),
              [](const LightInfo& a, const LightInfo& b) { return a.distance < b.distance; });
    if (!detached_) add_statics(view, rt.clock().time());
    for (Item& it : items_) it.lights = lights_reaching(it.centre, it.radius);
    cut_out_lit_patches();

    // The solid meshes near to far, so the depth test spares the shading of what is hidden, in
    // runs of one mesh and look each begun where its nearest member comes.
    std::vector<const Item*> solid, see_through;
    for (const Item& it : items_) (it.see_through ? see_through : solid).push_back(&it);
    std::sort(solid.begin(), solid.end(),
              [](const Item* a, const Item* b) { return a->distance < b->distance; });
    std::vector<std::vector<const Item*>> runs;
    std::map<std::tuple<const GpuMesh*, std::uint32_t, bool, bool>, std::size_t> run_of;
    for (const Item* it : solid) {
        const auto key = std::make_tuple(it->mesh, it->lights, it->pattern, it->mirrored);
        auto [at, fresh] = run_of.try_emplace(key, runs.size());
        if (fresh) runs.emplace_back();
        runs[at->second].push_back(it);
    }
    solid.clear();
    for (auto& run : runs) solid.insert(solid.end(), run.begin(), run.end());

    const bool low_quality = rt.quality_level() == 0;
    gl.depth_test(true);
    gl.depth_func(GL_LESS);
    gl.blend(false);
    draw_items(solid, view, low_quality);
    draw_sky(view);
    std::sort(see_through.begin(), see_through.end(),
              [](const Item* a, const Item* b) { return a->distance > b->distance; });
    gl.blend(true);
    gl.blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.depth_write(false);
    draw_items(see_through, view, low_quality);
    gl.depth_write(true);
    gl.cull(false);
    effects_.end();
}

}  // namespace qv::window
