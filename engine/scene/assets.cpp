/*
 * Loads named materials, sprites, sound clips and curves from a JSON file and hands them out by
 * name, and evaluates the curves. load passes each entry to an add method, and the lookups read
 * the same maps. Each add and lookup takes the mutex itself and load does not: the mutex is not
 * recursive, so holding it across load would deadlock.
 */
#include "engine/scene/assets.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

#include "engine/core/json_reader.h"

namespace qv {

// Needs the keys in rising time, as nothing sorts them. Without keys the result is 0.
float AnimationCurve::evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        if (t <= b.time) {
            float span = b.time - a.time;
            float u = span > 0 ? (t - a.time) / span : 1.f;
            // Smoothstep: the slope is zero at both keys. Between (0, 0) and (2, 10), t = 0.5
            // gives u = 0.25, s = 0.15625 and a value of 1.5625.
            float s = u * u * (3 - 2 * u);
            return a.value + (b.value - a.value) * s;
        }
    }
    return keys.back().value;
}

AnimationCurve AnimationCurve::ease_in_out(float t0, float v0, float t1, float v1) {
    // Two keys are enough, since evaluate already eases between neighbours.
    return AnimationCurve{{{t0, v0}, {t1, v1}}};
}

namespace {

Color read_color(const nlohmann::json& j) {
    Color c;
    // Anything but an array of at least three entries leaves the default Color; a missing fourth
    // entry means alpha 1.
    if (j.is_array() && j.size() >= 3) {
        c.r = j[0].get<float>();
        c.g = j[1].get<float>();
        c.b = j[2].get<float>();
        c.a = j.size() > 3 ? j[3].get<float>() : 1.f;
    }
    return c;
}

}  // namespace

void AssetLibrary::load(const std::filesystem::path& file) {
    nlohmann::json doc = read_json_file(file);  // its errors name the file
    // The read stays outside the try, or the handler would put the file name in front of its
    // message a second time.
    try {
        // Each section is held in a local: a range-for over value(...).items() would walk a
        // temporary that is already gone.
        const auto materials = doc.value("materials", nlohmann::json::object());
        for (auto& [name, m] : materials.items())
            add_material({name, read_color(m.value("color", nlohmann::json::array({1, 1, 1}))),
                          m.value("texture", ""), m.value("emission", 0.f)});
        const auto sprites = doc.value("sprites", nlohmann::json::object());
        for (auto& [name, s] : sprites.items())
            add_sprite({name, read_color(s.value("color", nlohmann::json::array({1, 1, 1}))),
                        s.value("image", "")});
        const auto clips = doc.value("clips", nlohmann::json::object());
        // An entry without "synth" uses its own name as the recipe, so "coin": {} asks for the
        // sound "coin".
        for (auto& [name, c] : clips.items())
            add_clip({name, c.value("file", ""), c.value("length", 1.f), c.value("synth", name)});
        const auto curves = doc.value("curves", nlohmann::json::object());
        for (auto& [name, keys] : curves.items()) {
            AnimationCurve curve;
            for (auto& k : keys) curve.keys.push_back({k.at(0).get<float>(), k.at(1).get<float>()});
            add_curve(name, curve);
        }
    } catch (const std::exception& e) {
        // Entries added before the error stay in the library.
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

void AssetLibrary::add_material(Material m) {
    std::lock_guard lock(mutex_);
    // The name is copied first because an assignment evaluates its right side first, so m.name
    // would already be moved from when used as the key. An existing name gets a new object, and
    // holders of the old one keep it unchanged.
    auto name = m.name;
    materials_[name] = std::make_shared<const Material>(std::move(m));
}
void AssetLibrary::add_sprite(Sprite s) {
    std::lock_guard lock(mutex_);
    auto name = s.name;
    sprites_[name] = std::make_shared<const Sprite>(std::move(s));
}
void AssetLibrary::add_clip(AudioClip c) {
    std::lock_guard lock(mutex_);
    auto name = c.name;
    clips_[name] = std::make_shared<const AudioClip>(std::move(c));
}
void AssetLibrary::add_curve(std::string name, AnimationCurve c) {
    std::lock_guard lock(mutex_);
    curves_[std::move(name)] = std::move(c);
}

template <class M>
static auto find_in(const M& map, const std::string& name) -> typename M::mapped_type {
    // The caller must hold the mutex. The shared pointer is copied out under it, so the asset
    // outlives a later replacement in the map.
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

MaterialRef AssetLibrary::material(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return find_in(materials_, name);
}
SpriteRef AssetLibrary::sprite(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return find_in(sprites_, name);
}
AudioClipRef AssetLibrary::clip(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return find_in(clips_, name);
}
// The pointer leads into the map. Adding other curves does not move it, but adding the same name
// again overwrites the curve it points to.
const AnimationCurve* AssetLibrary::curve(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = curves_.find(name);
    return it == curves_.end() ? nullptr : &it->second;
}
std::vector<std::string> AssetLibrary::clip_names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& [n, c] : clips_) out.push_back(n);
    return out;
}

}  // namespace qv
