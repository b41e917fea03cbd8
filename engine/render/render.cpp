/*
 * Ties the fields of the drawable components to the names used in scene files, and holds the
 * little logic they have: material slots, line points kept in either frame, an effect's playing
 * flag and the choice of main camera. Nothing is drawn here; the components only keep the state
 * that drawing needs.
 */
#include "engine/render/render.h"

#include "engine/render/meshes.h"

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"

namespace qv {

void MeshRenderer::bind(Binder<MeshRenderer>& b) {
    // The check gives an empty text for a known mesh, and otherwise a message that lists the valid
    // names.
    b.field("mesh", &MeshRenderer::mesh,
            [](const std::string& m) {
                return is_mesh_name(m) ? std::string()
                                       : "no mesh named '" + m + "' (meshes: " + mesh_names_text() + ")";
            })
        .field("material", &MeshRenderer::material)
        .field("materials", &MeshRenderer::materials);
}
QV_COMPONENT(MeshRenderer);

// Slot i above 0 lives at materials[i - 1]: with two extra materials, slots 1 and 2 exist and slot
// 3 gives nullptr.
MaterialRef MeshRenderer::material_at(std::size_t i) const {
    if (i == 0) return material;
    return i - 1 < materials.size() ? materials[i - 1] : nullptr;
}

void MeshRenderer::set_material_at(std::size_t i, MaterialRef m) {
    if (i == 0) {
        material = std::move(m);
        return;
    }
    // Grows just enough for index i - 1 and never shrinks. Setting slot 3 on an empty list makes
    // three entries, the first two null.
    if (materials.size() < i) materials.resize(i);
    materials[i - 1] = std::move(m);
}

void SpriteRenderer::bind(Binder<SpriteRenderer>& b) {
    b.field("sprite", &SpriteRenderer::sprite).field("color", &SpriteRenderer::color);
}
QV_COMPONENT(SpriteRenderer);

void Light::bind(Binder<Light>& b) {
    b.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle)
        .field("lightType", &Light::lightType);
}
QV_COMPONENT(Light);

void LineRenderer::bind(Binder<LineRenderer>& b) {
    b.field("positions", &LineRenderer::positions)
        .field("width", &LineRenderer::width)
        .field("color", &LineRenderer::color)
        .field("material", &LineRenderer::material)
        .field("useWorldSpace", &LineRenderer::useWorldSpace);
}
QV_COMPONENT(LineRenderer);

Vec3 LineRenderer::world_position(int i) const {
    // A bad index gives a default Vec3 instead of reading outside the list.
    if (i < 0 || i >= position_count()) return {};
    const Vec3 p = positions[static_cast<std::size_t>(i)];
    return useWorldSpace || !has_object() ? p : object().transform().transform_point(p);
}

// The reverse of world_position. set_position ignores an index out of range, so the position count
// has to be set first.
void LineRenderer::set_world_position(int i, const Vec3& world) {
    set_position(i, useWorldSpace || !has_object()
                        ? world
                        : object().transform().inverse_transform_point(world));
}

void ParticleSystem::on_enable() {
    // Runs at each showing, not just the first. Hiding clears the flag, so with playOnAwake off an
    // effect stays stopped after being shown again until play() is called.
    if (playOnAwake) play();
}
void ParticleSystem::on_disable() { playing_ = false; }
void ParticleSystem::play() { playing_ = true; }
void ParticleSystem::stop() { playing_ = false; }

void ParticleSystem::bind(Binder<ParticleSystem>& b) {
    b.field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("looping", &ParticleSystem::looping)
        .field("duration", &ParticleSystem::duration)
        .field("rate", &ParticleSystem::rate)
        .field("color", &ParticleSystem::color)
        .field("speed", &ParticleSystem::speed)
        .field("size", &ParticleSystem::size);
}
QV_COMPONENT(ParticleSystem);

void Camera::bind(Binder<Camera>& b) {
    b.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("depth", &Camera::depth)
        .field("background", &Camera::background);
}
QV_COMPONENT(Camera);

Camera* Camera::main(Runtime& rt) {
    // The deepest; of equal ones, the last in scene order.
    Camera* best = nullptr;
    // The scene order test settles ties whatever order the cameras are visited in: of depths 0, 2
    // and 2, the later 2 wins. With no live camera the result is nullptr.
    rt.for_each_live<Camera>([&](Camera& c) {
        if (!best || c.depth > best->depth || (c.depth == best->depth && rt.scene_order(*best, c)))
            best = &c;
    });
    return best;
}

}  // namespace qv
