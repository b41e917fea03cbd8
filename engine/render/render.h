#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"

namespace qv {

template <class T>
class Binder;

// A simple mesh drawn with a material. The mesh is one of the shapes the window builds itself,
// named in engine/render/meshes.h.
class MeshRenderer : public Component {
public:
    std::string mesh = "box";
    MaterialRef material;
    std::vector<MaterialRef> materials;  // extra slots (a car body's livery decals)
    static void bind(Binder<MeshRenderer>& b);
    // The material of slot i, slot 0 being `material`.
    MaterialRef material_at(std::size_t i) const;
    void set_material_at(std::size_t i, MaterialRef m);
};

class SpriteRenderer : public Component {
public:
    SpriteRef sprite;
    Color color = Color::white();
    static void bind(Binder<SpriteRenderer>& b);
};

class Light : public Component {
public:
    Color color = Color::white();
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;
    std::string lightType = "point";  // point, spot, directional
    static void bind(Binder<Light>& b);
};

class LineRenderer : public Component {
public:
    std::vector<Vec3> positions;
    float width = 0.5f;
    Color color = Color::white();
    MaterialRef material;
    // The positions are in the world, unless this is false: then they are in the object's own
    // frame and go wherever it is placed (a route's line laid with the level that holds it).
    bool useWorldSpace = true;
    int position_count() const { return static_cast<int>(positions.size()); }
    void set_position_count(int n) { positions.resize(n < 0 ? 0 : static_cast<std::size_t>(n)); }
    void set_position(int i, const Vec3& p) {
        if (i >= 0 && i < position_count()) positions[static_cast<std::size_t>(i)] = p;
    }
    // Point i where it is drawn, and point i put at a place in the world, in whichever frame
    // the line keeps its points.
    Vec3 world_position(int i) const;
    void set_world_position(int i, const Vec3& world);
    static void bind(Binder<LineRenderer>& b);
};

// A particle effect: plays while its object is shown, like an authored effect set to play on
// awake; the window draws its particles.
class ParticleSystem : public Component {
public:
    bool playOnAwake = true;
    bool looping = true;
    float duration = 2;
    float rate = 30;
    Color color = Color::white();
    float speed = 3;
    float size = 0.3f;
    void on_enable() override;
    void on_disable() override;
    void play();
    void stop();
    bool is_playing() const { return playing_; }
    static void bind(Binder<ParticleSystem>& b);

private:
    bool playing_ = false;
};

class Camera : public Component {
public:
    float fieldOfView = 60;
    float nearClip = 0.3f;
    float farClip = 1000;
    int depth = 0;
    Color background{0.53f, 0.75f, 0.92f, 1};
    static void bind(Binder<Camera>& b);
    // The camera the window draws through: the deepest enabled camera on a shown object.
    static Camera* main(Runtime& rt);
};

}  // namespace qv
