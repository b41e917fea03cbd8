#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace qv {

// Authored assets, named in content/assets.json and referred to by name from scene fields.
struct Material {
    std::string name;
    Color color;
    std::string texture;  // a picture name the window may draw; empty: plain colour
    float emission = 0;   // glow strength for lights and signs
};

struct Sprite {
    std::string name;
    Color color;
    std::string image;
};

struct AudioClip {
    std::string name;
    std::string file;   // relative to the content folder; the window synthesises when empty
    float length = 1;   // seconds
    std::string synth;  // a recipe name for generated sounds ("click", "coin", "siren"...)
};

// A curve of keys (time, value), evaluated with smooth (Hermite) steps between keys and clamped
// outside them, like the curves an artist draws for interface animations.
struct AnimationCurve {
    struct Key {
        float time;
        float value;
    };
    std::vector<Key> keys;
    float evaluate(float t) const;
    float duration() const { return keys.empty() ? 0.f : keys.back().time; }
    static AnimationCurve ease_in_out(float t0, float v0, float t1, float v1);
};

using MaterialRef = std::shared_ptr<const Material>;
using SpriteRef = std::shared_ptr<const Sprite>;
using AudioClipRef = std::shared_ptr<const AudioClip>;

// Thread-safe: background scene loads resolve asset names on the loader thread.
class AssetLibrary {
public:
    // Reads content/assets.json: sections "materials", "sprites", "clips" and "curves", each
    // entry's every field checked (a colour is 3 or 4 numbers from 0 to 1, an emission 0 to 10,
    // no unknown key). A wrong field is named with its entry ("assets.json: material 'Road':
    // field 'texture' is a name (a text), not 5") and keeps its default, so the entry still
    // exists for the scenes that use it. With `faults`, each is added there and the load goes
    // on; without, the first throws std::runtime_error. A file that is not JSON always throws.
    void load(const std::filesystem::path& file, std::vector<std::string>* faults = nullptr);
    void add_material(Material m);
    void add_sprite(Sprite s);
    void add_clip(AudioClip c);
    void add_curve(std::string name, AnimationCurve c);

    MaterialRef material(const std::string& name) const;
    SpriteRef sprite(const std::string& name) const;
    AudioClipRef clip(const std::string& name) const;
    const AnimationCurve* curve(const std::string& name) const;

    std::vector<std::string> clip_names() const;

private:
    mutable std::mutex mutex_;
    // Looked up by name for every renderer a load builds, thousands of times a level.
    std::unordered_map<std::string, MaterialRef> materials_;
    std::unordered_map<std::string, SpriteRef> sprites_;
    std::map<std::string, AudioClipRef> clips_;
    std::map<std::string, AnimationCurve> curves_;
};

}  // namespace qv
