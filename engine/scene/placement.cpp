/*
 * Stores placed prefabs in a group's "children" either as JSON objects or as one packed binary
 * value, and converts the packed form back. place appends in the form that the context and the
 * existing children allow, so a group never mixes the two. PlacementReader walks the packed bytes
 * in the order put wrote them, so the two must change together. It points into the JSON value it
 * was given, which must stay alive and unchanged while it reads.
 */
#include "engine/scene/placement.h"

#include <cstdint>
#include <cstring>

namespace qv {

namespace {

using json = nlohmann::json;
using Bytes = json::binary_t::container_type;

// Marks the list among binary values.
constexpr std::uint8_t kSubtype = 0x51;

// Says which optional parts follow the position in an entry; 3 means rotation and scale but no
// recolour.
enum Flags : std::uint8_t { kRotation = 1, kScale = 2, kRecolour = 4 };

// The length goes first as four bytes in the machine's own byte order, which the reader copies
// back the same way.
void put_text(Bytes& out, const std::string& s) {
    const auto n = static_cast<std::uint32_t>(s.size());
    const auto* b = reinterpret_cast<const std::uint8_t*>(&n);
    out.insert(out.end(), b, b + sizeof n);
    out.insert(out.end(), s.begin(), s.end());
}

void put_vec(Bytes& out, const std::array<double, 3>& v) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(v.data());
    out.insert(out.end(), b, b + sizeof(double) * 3);
}

// Entries have no padding and no total length. Prefab "Car" named "Car1" with only a position
// takes 1 + (4 + 3) + (4 + 4) + 24 = 40 bytes; a rotation adds 24 more.
void put(Bytes& out, const Placement& p) {
    std::uint8_t flags = 0;
    if (p.rotation) flags |= kRotation;
    if (p.scale) flags |= kScale;
    if (!p.recolour_child.empty()) flags |= kRecolour;
    out.push_back(flags);
    put_text(out, p.prefab);
    put_text(out, p.name);
    put_vec(out, p.position);
    if (p.rotation) put_vec(out, *p.rotation);
    if (p.scale) put_vec(out, *p.scale);
    if (flags & kRecolour) {
        put_text(out, p.recolour_child);
        put_text(out, p.recolour_material);
    }
}

}  // namespace

// Bounds-checked: a list read back from a scene cache is only as sound as the file it came from.
// The strings are assigned into, so that reading into one Placement over and over allocates
// nothing once its strings have grown.
PlacementReader::PlacementReader(const json& children)
    : at_(children.get_binary().data()),
      end_(children.get_binary().data() + children.get_binary().size()) {}

void PlacementReader::need(std::size_t n) const {
    // Compares with the bytes left instead of advancing the pointer first, since n can be a length
    // read from the data and may reach far past the end.
    if (static_cast<std::size_t>(end_ - at_) < n)
        throw SceneError("a list of placed prefabs ends part way through an entry");
}

void PlacementReader::text(std::string& out) {
    std::uint32_t n;
    need(sizeof n);
    std::memcpy(&n, at_, sizeof n);
    at_ += sizeof n;
    need(n);
    out.assign(reinterpret_cast<const char*>(at_), n);
    at_ += n;
}

void PlacementReader::vec(std::array<double, 3>& out) {
    need(sizeof(double) * 3);
    std::memcpy(out.data(), at_, sizeof(double) * 3);
    at_ += sizeof(double) * 3;
}

bool PlacementReader::next(Placement& p) {
    // Running out exactly between entries is the normal end; running out inside one throws from
    // need.
    if (at_ >= end_) return false;
    const std::uint8_t flags = *at_++;
    text(p.prefab);
    text(p.name);
    vec(p.position);
    // The caller reuses p, so optional parts of the previous entry must be cleared or they would
    // carry over into this one.
    p.rotation.reset();
    p.scale.reset();
    if (flags & kRotation) vec(p.rotation.emplace());
    if (flags & kScale) vec(p.scale.emplace());
    p.recolour_child.clear();
    p.recolour_material.clear();
    if (flags & kRecolour) {
        text(p.recolour_child);
        text(p.recolour_material);
    }
    return true;
}

namespace {

json vec_json(const std::array<double, 3>& v) {
    json out(json::value_t::array);
    auto& a = out.get_ref<json::array_t&>();
    a.reserve(3);
    for (double x : v) a.emplace_back(x);
    return out;
}

}  // namespace

void place(json& group, const std::vector<Placement>& items, const GenerateContext& ctx) {
    // Creates a null "children" when the group has none, which both branches below treat as an
    // empty list.
    json& kids = group["children"];
    if (ctx.compact && (kids.is_null() || is_placement_list(kids))) {
        if (kids.is_null()) kids = json::binary({}, kSubtype);
        Bytes& bytes = kids.get_binary();
        // 96 bytes per entry only sizes the reservation; longer entries still fit by growing.
        bytes.reserve(bytes.size() + items.size() * 96);
        for (const Placement& p : items) put(bytes, p);
        return;
    }
    // Objects cannot be appended to packed bytes, so an existing packed list is expanded first and
    // its entries keep their place ahead of the new ones.
    if (is_placement_list(kids)) kids = placement_objects(kids);
    if (kids.is_null()) kids = json::array();
    auto& list = kids.get_ref<json::array_t&>();
    list.reserve(list.size() + items.size());
    for (const Placement& p : items) list.push_back(placement_object(p));
}

bool is_placement_list(const json& children) {
    // The subtype is checked as well, so other binary values are not taken for a list.
    return children.is_binary() && children.get_binary().has_subtype() &&
           children.get_binary().subtype() == kSubtype;
}

std::vector<Placement> read_placements(const json& children) {
    std::vector<Placement> out;
    PlacementReader in(children);
    for (Placement p; in.next(p);) out.push_back(p);
    return out;
}

json placement_object(const Placement& p) {
    json o(json::value_t::object);
    auto& m = o.get_ref<json::object_t&>();
    m.emplace("name", p.name);
    m.emplace("position", vec_json(p.position));
    m.emplace("prefab", p.prefab);
    if (p.rotation) m.emplace("rotation", vec_json(*p.rotation));
    if (p.scale) m.emplace("scale", vec_json(*p.scale));
    // The child's name alone decides whether an override is written, just as it decides the flag
    // in put, so both forms agree.
    if (!p.recolour_child.empty()) {
        json renderer(json::value_t::object);
        renderer["material"] = p.recolour_material;
        renderer["type"] = "MeshRenderer";
        json keys(json::value_t::object);
        keys["components"] = json::array({std::move(renderer)});
        json over(json::value_t::object);
        over[p.recolour_child] = std::move(keys);
        m.emplace("overrides", std::move(over));
    }
    return o;
}

json placement_objects(const json& children) {
    json out = json::array();
    for (const Placement& p : read_placements(children)) out.push_back(placement_object(p));
    return out;
}

}  // namespace qv
