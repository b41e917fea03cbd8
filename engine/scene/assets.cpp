/*
 * Reads authored assets from a JSON file into a library keyed by name, and evaluates the curves
 * among them. Loading parses the whole file, then takes the sections in turn: materials, sprites
 * and clips go through an EntryReader that checks their fields, curves are checked in place, and
 * the add methods store the results. Faults gather in one list and are handed over or thrown only
 * after the entries are stored. The add and lookup methods share one mutex, held for a single
 * entry or query at a time.
 */
#include "engine/scene/assets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/core/json_reader.h"

namespace qv {

// Expects keys in ascending time: the first and last are taken as the limits, and the first
// segment that ends at or after t gives the value.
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
            // Smoothstep, flat at both keys. From (0, 10) to (2, 20), t = 0.5 gives u = 0.25, s =
            // 0.15625 and a value of 11.5625.
            float s = u * u * (3 - 2 * u);
            return a.value + (b.value - a.value) * s;
        }
    }
    // Reached when t is NaN, which fails the comparisons above.
    return keys.back().value;
}

// Two keys are enough, because evaluate already eases between neighbours; t0 must come before t1.
AnimationCurve AnimationCurve::ease_in_out(float t0, float v0, float t1, float v1) {
    return AnimationCurve{{{t0, v0}, {t1, v1}}};
}

namespace {

using json = nlohmann::json;

// Reads one entry of assets.json field by field. A field that is wrong is named with its entry
// and keeps its default, so that the entry still exists and the scenes that use it do not add a
// fault of their own for each use.
class EntryReader {
public:
    // Keeps references to the entry and the fault list, so both must outlive the reader.
    EntryReader(std::string where, const json& entry, std::vector<std::string>& faults)
        : where_(std::move(where)), entry_(entry), faults_(faults) {
        // Noted once here. After that find() returns nullptr and only() does nothing, so such an
        // entry adds no further faults and takes its defaults.
        if (!entry.is_object()) fault("", "is an object of fields, not " + entry.dump());
    }

    // Every key of the entry must be one of `known`.
    void only(std::initializer_list<std::string_view> known) {
        if (!entry_.is_object()) return;
        for (auto it = entry_.cbegin(); it != entry_.cend(); ++it)
            if (std::find(known.begin(), known.end(), it.key()) == known.end())
                fault(it.key(), "is not a field of it");
    }

    // [r, g, b] or [r, g, b, a], each from 0 to 1.
    Color color(const char* key) {
        Color c;
        const json* v = find(key);
        if (!v) return c;
        bool ok = v->is_array() && (v->size() == 3 || v->size() == 4);
        // The type is tested before the value is read, since get<double>() throws on a text; the
        // loop stops at the first bad part.
        for (std::size_t i = 0; ok && i < v->size(); ++i)
            ok = (*v)[i].is_number() && (*v)[i].get<double>() >= 0 && (*v)[i].get<double>() <= 1;
        if (!ok) {
            fault(key, "is [r, g, b] or [r, g, b, a], each from 0 to 1, not " + shown(*v));
            return c;
        }
        c.r = (*v)[0].get<float>();
        c.g = (*v)[1].get<float>();
        c.b = (*v)[2].get<float>();
        c.a = v->size() == 4 ? (*v)[3].get<float>() : 1.f;
        return c;
    }
    std::string text(const char* key, std::string def) {
        const json* v = find(key);
        if (!v) return def;
        if (!v->is_string()) {
            fault(key, "is a name (a text), not " + shown(*v));
            return def;
        }
        return v->get<std::string>();
    }
    float number(const char* key, float def, double lo, double hi) {
        const json* v = find(key);
        if (!v) return def;
        // Both limits are allowed. Asking for "not inside" rather than "outside" also refuses NaN.
        if (!v->is_number() || !(v->get<double>() >= lo && v->get<double>() <= hi)) {
            fault(key, "is a number from " + number_text(lo) + " to " + number_text(hi) +
                           ", not " + shown(*v));
            return def;
        }
        return v->get<float>();
    }

private:
    static std::string number_text(double v) {
        char buf[32];
        // %g drops needless zeros, so limits read as "600" and "0.001".
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    static std::string shown(const json& v) {
        std::string s = v.dump();
        // A value over 40 characters is cut to 37 plus three dots, which keeps messages short.
        return s.size() > 40 ? s.substr(0, 37) + "..." : s;
    }
    // nullptr means the field is absent, which is no fault. An explicit JSON null is found, and so
    // is reported as a wrong value.
    const json* find(const char* key) const {
        if (!entry_.is_object()) return nullptr;
        auto it = entry_.find(key);
        return it == entry_.end() ? nullptr : &*it;
    }
    // An empty key blames the entry as a whole and leaves out the field part.
    void fault(std::string_view key, const std::string& message) {
        faults_.push_back(where_ + (key.empty() ? "" : ": field '" + std::string(key) + "'") +
                          " " + message);
    }

    std::string where_;
    const json& entry_;
    std::vector<std::string>& faults_;
};

}  // namespace

void AssetLibrary::load(const std::filesystem::path& file, std::vector<std::string>* faults) {
    json doc = read_json_file(file);  // its errors name the file
    std::vector<std::string> found;
    // Returns a reference into doc or to a static empty object, so the loops below never iterate
    // over a dead temporary. An absent section simply loads nothing.
    auto section = [&](const char* name) -> const json& {
        static const json empty = json::object();
        auto it = doc.is_object() ? doc.find(name) : doc.end();
        if (!doc.is_object() || it == doc.end()) return empty;
        if (!it->is_object()) {
            found.push_back(std::string("'") + name + "' maps names to entries");
            return empty;
        }
        return *it;
    };
    if (!doc.is_object()) found.push_back("assets are a JSON object of sections");
    // "comment" is accepted as a place for notes and is not read.
    for (auto it = doc.is_object() ? doc.cbegin() : doc.cend(); it != doc.cend(); ++it)
        if (it.key() != "materials" && it.key() != "sprites" && it.key() != "clips" &&
            it.key() != "curves" && it.key() != "comment")
            found.push_back("unknown section '" + it.key() + "'");
    for (const auto& [name, m] : section("materials").items()) {
        EntryReader r("material '" + name + "'", m, found);
        r.only({"color", "texture", "emission"});
        Color color = r.color("color");
        std::string texture = r.text("texture", "");
        // Glow strength: a sign or a light glows at about 1.
        float emission = r.number("emission", 0.f, 0, 10);
        add_material({name, color, std::move(texture), emission});
    }
    for (const auto& [name, sp] : section("sprites").items()) {
        EntryReader r("sprite '" + name + "'", sp, found);
        r.only({"color", "image"});
        Color color = r.color("color");
        add_sprite({name, color, r.text("image", "")});
    }
    for (const auto& [name, c] : section("clips").items()) {
        EntryReader r("clip '" + name + "'", c, found);
        r.only({"file", "length", "synth"});
        std::string sound = r.text("file", "");
        float length = r.number("length", 1.f, 0.001, 600);
        // Without "synth" the clip's own name serves as the recipe, so a clip named "click" need
        // not repeat it.
        add_clip({name, std::move(sound), length, r.text("synth", name)});
    }
    for (const auto& [name, keys] : section("curves").items()) {
        AnimationCurve curve;
        bool ok = keys.is_array();
        // Stops at the first bad pair but keeps those before it: [[0, 1], [1, "x"], [2, 3]] stores
        // one key and adds one fault. An empty list is accepted and evaluates to 0.
        for (std::size_t i = 0; ok && i < keys.size(); ++i) {
            const json& k = keys[i];
            ok = k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number() &&
                 std::isfinite(k[0].get<double>()) && std::isfinite(k[1].get<double>()) &&
                 std::fabs(k[0].get<double>()) <= 1e6 && std::fabs(k[1].get<double>()) <= 1e6;
            if (ok) curve.keys.push_back({k[0].get<float>(), k[1].get<float>()});
        }
        if (!ok) found.push_back("curve '" + name + "' is a list of [time, value] pairs");
        add_curve(name, curve);
    }
    for (auto& f : found) f = file.string() + ": " + f;
    // The entries are already stored here, so the library is filled even when this throws, and the
    // exception carries just the first fault.
    if (faults) {
        faults->insert(faults->end(), found.begin(), found.end());
    } else if (!found.empty()) {
        throw std::runtime_error(found.front());
    }
}

void AssetLibrary::add_material(Material m) {
    std::lock_guard lock(mutex_);
    // Copied first because the right side of the assignment below runs before the index, when m
    // has already been moved from. Adding a name again installs a new asset; holders of the old
    // reference keep the old one.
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

// The caller must hold the mutex. The shared pointer is returned by value, so the asset stays
// alive even if its name is replaced later.
template <class M>
static auto find_in(const M& map, const std::string& name) -> typename M::mapped_type {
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
// The pointer leads into the map. Adding other curves does not move it, and adding the same name
// again changes the curve it points to.
const AnimationCurve* AssetLibrary::curve(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = curves_.find(name);
    return it == curves_.end() ? nullptr : &it->second;
}
std::vector<std::string> AssetLibrary::clip_names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // The map is ordered, so the names come out sorted.
    for (auto& [n, c] : clips_) out.push_back(n);
    return out;
}

}  // namespace qv
