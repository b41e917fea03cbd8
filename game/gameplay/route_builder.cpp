#include "game/gameplay/route_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/scene/placement.h"

namespace qv::game {

namespace {

using json = nlohmann::json;

constexpr double kSampleStep = 4.0;  // metres between route samples
constexpr double kPi = 3.14159265358979323846;

double rad(double degrees) {
    return degrees * kPi / 180.0;
}

// The town's scatter: the Mersenne twister seeded and drawn from exactly as the levels were
// first laid out with, so a level keeps its houses and trees where they have always stood.
class Scatter {
public:
    explicit Scatter(std::uint32_t seed) {
        init(19650218u);
        std::size_t i = 1;
        for (std::size_t k = kN; k; --k) {
            mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1664525u)) + seed;
            if (++i >= kN) {
                mt_[0] = mt_[kN - 1];
                i = 1;
            }
        }
        for (std::size_t k = kN - 1; k; --k) {
            mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1566083941u)) -
                     static_cast<std::uint32_t>(i);
            if (++i >= kN) {
                mt_[0] = mt_[kN - 1];
                i = 1;
            }
        }
        mt_[0] = 0x80000000u;
    }

    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }

    // One of n choices, without the bias of a modulo.
    std::size_t below(std::size_t n) {
        int bits = 0;
        while ((std::size_t{1} << bits) <= n) ++bits;
        while (true) {
            std::size_t r = next() >> (32 - bits);
            if (r < n) return r;
        }
    }

private:
    static constexpr std::size_t kN = 624;

    void init(std::uint32_t s) {
        mt_[0] = s;
        for (index_ = 1; index_ < kN; ++index_)
            mt_[index_] = 1812433253u * (mt_[index_ - 1] ^ (mt_[index_ - 1] >> 30)) +
                          static_cast<std::uint32_t>(index_);
    }

    std::uint32_t next() {
        if (index_ >= kN) {
            for (std::size_t k = 0; k < kN; ++k) {
                std::uint32_t y = (mt_[k] & 0x80000000u) | (mt_[(k + 1) % kN] & 0x7fffffffu);
                mt_[k] = mt_[(k + 397) % kN] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
            }
            index_ = 0;
        }
        std::uint32_t y = mt_[index_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }

    double unit() {
        const std::uint32_t a = next() >> 5, b = next() >> 6;
        return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
    }

    std::array<std::uint32_t, kN> mt_{};
    std::size_t index_ = kN;
};

// What a level can be: a drive of a few minutes at most. Checked before anything is traced, so
// that a mistyped radius or a pasted-in list of a hundred thousand pieces is an error at once
// rather than minutes of building and gigabytes of road.
constexpr std::size_t kMaxSegments = 200;
constexpr double kMaxRouteMetres = 5000;
constexpr double kMaxStraight = 2000;
constexpr double kMinRadius = 2, kMaxRadius = 1000;
constexpr double kMaxHeight = 30;
constexpr double kMinGapHeight = 3;  // so that a car that falls short cannot drive out
constexpr double kMaxGap = 60;

using Kind = RouteSegment::Kind;

void check_bounds(const RouteBuilder& b, const GenerateContext& ctx) {
    if (b.route.empty()) ctx.fail("route", "a route needs at least one segment");
    if (b.route.size() > kMaxSegments)
        ctx.fail("route", "a route has at most " + std::to_string(kMaxSegments) +
                              " segments; this one has " + std::to_string(b.route.size()));
    if (!(b.width > 1 && b.width < 200)) ctx.fail("width", "a road is 1 to 200 m wide");
    if (b.scenery != "city" && b.scenery != "country" && b.scenery != "park")
        ctx.fail("scenery", "the scenery is \"city\", \"country\" or \"park\"");
    double total = 0, height = 0;
    for (std::size_t i = 0; i < b.route.size(); ++i) {
        const RouteSegment& s = b.route[i];
        const std::string at = "segment " + std::to_string(i + 1) + ": ";
        double metres = 0;
        switch (s.kind) {
            case Kind::Turn:
                if (!(s.degrees != 0 && std::fabs(s.degrees) <= 360))
                    ctx.fail("route", at + "a turn is of 360 degrees at most, and not of 0");
                if (!(s.radius >= kMinRadius && s.radius <= kMaxRadius))
                    ctx.fail("route", at + "a turn's radius is 2 to 1000 m");
                metres = std::fabs(rad(s.degrees)) * s.radius;
                break;
            case Kind::Straight:
                if (!(s.length > 0 && s.length <= kMaxStraight))
                    ctx.fail("route", at + "a straight is more than 0 and at most 2000 m long");
                metres = s.length;
                break;
            case Kind::Junction:
                if (s.degrees != 0 && s.degrees != 90 && s.degrees != -90)
                    ctx.fail("route", at + "a junction goes on ahead (0), right (90) or left (-90)");
                if (!(s.length >= 0 && s.length <= 200))
                    ctx.fail("route", at + "a junction's side streets are 0 to 200 m long");
                if (height > 0.01) ctx.fail("route", at + "a junction lies on the ground");
                metres = b.width;
                break;
            case Kind::Gap:
                if (!(s.length >= 4 && s.length <= kMaxGap))
                    ctx.fail("route", at + "a gap is 4 to 60 m long");
                if (height < kMinGapHeight)
                    ctx.fail("route", at + "a gap needs the road at least 3 m up (a rise before it)");
                if (i + 1 == b.route.size() || b.route[i + 1].kind == Kind::Gap)
                    ctx.fail("route", at + "a gap needs road after it to land on");
                metres = s.length;
                break;
        }
        if (std::fabs(s.rise) > 0.3 * metres + 1e-6)
            ctx.fail("route", at + "a rise is at most 30% of its segment's length");
        height += s.rise;
        if (height < -0.01 || height > kMaxHeight)
            ctx.fail("route", at + "the road stays between the ground and 30 m up");
        total += metres;
        if (total > kMaxRouteMetres)
            ctx.fail("route", at + "the route is longer than a level's 5000 m");
    }
}

struct Sample {
    double x, z, y, heading;
};

// One box of road: a straight stretch, or one step of a turn or of a slope.
struct Piece {
    bool turn;
    double x, z, heading, length;  // length along the ground
    double y0, y1;                 // the surface's height where the piece starts and ends
    // A turn's pieces overlap, so that the outer edge shows no wedge between them.
    double overlap = 0;
    double mid() const { return (y0 + y1) / 2; }
    double pitch() const { return std::atan2(y1 - y0, length) * 180.0 / kPi; }
    double slope_length() const { return std::hypot(length, y1 - y0); }
};

// A straight's centre dashes are laid along it, rising with it.
struct Span {
    double x, z, heading, length, y0, rise;
};

struct SideStreet {
    double x, z, heading, length;  // from the crossing's edge outwards
};

struct Gap {
    double x, z, heading, length, y;  // the take-off edge
};

struct Junction {
    double x, z, heading, degrees;  // the crossing's centre and the way the route comes in
};

struct Trace {
    std::vector<Sample> samples;
    std::vector<std::size_t> keep;  // samples a way point must stand on (corners, edges)
    std::vector<Piece> pieces;
    std::vector<Span> spans;
    std::vector<SideStreet> streets;
    std::vector<Gap> gaps;
    std::vector<Junction> junctions;
};

// Smooth at both ends, so a slope meets the flat without a kink a car would jump at.
double ease(double t) {
    return t * t * (3 - 2 * t);
}

// Samples about every 4 m along the route, and the pieces the road is laid from: one per flat
// straight, one per sampled step of a turn or a slope.
Trace trace(const RouteBuilder& b) {
    Trace t;
    const double half = b.width / 2;
    double x = 0, z = 0, y = 0, h = 0;
    t.samples.push_back({x, z, y, h});
    t.keep.push_back(0);
    auto at = [&](double side, double forward, double heading) {
        const double a = rad(heading);
        return std::pair{x + side * std::cos(a) + forward * std::sin(a),
                         z - side * std::sin(a) + forward * std::cos(a)};
    };
    for (const RouteSegment& seg : b.route) {
        if (seg.kind == Kind::Straight) {
            const double length = seg.length, y0 = y;
            const int n = std::max(1, static_cast<int>(std::ceil(length / kSampleStep)));
            for (int i = 1; i <= n; ++i) {
                const double d = length * i / n;
                auto [px, pz] = at(0, d, h);
                t.samples.push_back({px, pz, y0 + seg.rise * ease(double(i) / n), h});
            }
            if (seg.rise == 0) {
                auto [px, pz] = at(0, length / 2, h);
                t.pieces.push_back({false, px, pz, h, length, y0, y0});
            } else {
                // a slope in steps of about 8 m: smooth enough to drive, few enough to load fast
                const int steps = std::max(2, static_cast<int>(std::ceil(length / 8)));
                for (int i = 0; i < steps; ++i) {
                    auto [px, pz] = at(0, length * (i + 0.5) / steps, h);
                    t.pieces.push_back({false, px, pz, h, length / steps,
                                        y0 + seg.rise * ease(double(i) / steps),
                                        y0 + seg.rise * ease(double(i + 1) / steps)});
                }
            }
            t.spans.push_back({x, z, h, length, y0, seg.rise});
            y = y0 + seg.rise;
        } else if (seg.kind == Kind::Turn) {
            const double degrees = seg.degrees, radius = seg.radius, y0 = y;
            const double arc = std::fabs(rad(degrees)) * radius;
            const int n = std::max(2, static_cast<int>(std::ceil(arc / kSampleStep)));
            const double sign = degrees > 0 ? 1 : -1;
            // the centre of the turn lies to the right (or left) of the car
            const double cx = x + sign * radius * std::cos(rad(h));
            const double cz = z - sign * radius * std::sin(rad(h));
            // A piece spans several samples of a wide turn: about 8 degrees of it, so that a long
            // sweep is a few boxes rather than one every 4 m.
            const int per = std::clamp(static_cast<int>(8.0 * n / std::fabs(degrees)), 1, n);
            Sample from = t.samples.back();
            for (int i = 1; i <= n; ++i) {
                const double hh = h + degrees * i / n;
                const double px = cx - sign * radius * std::cos(rad(hh));
                const double pz = cz + sign * radius * std::sin(rad(hh));
                const double py = y0 + seg.rise * i / n;
                t.samples.push_back({px, pz, py, hh});
                if (i % per != 0 && i != n) continue;
                const double swept = hh - from.heading;
                const double chord = std::hypot(px - from.x, pz - from.z);
                t.pieces.push_back({true, (from.x + px) / 2, (from.z + pz) / 2,
                                    from.heading + swept / 2, chord, from.y, py,
                                    std::max(0.6, 1.2 * half * std::fabs(rad(swept)))});
                from = t.samples.back();
            }
            y = y0 + seg.rise;
            h += degrees;
        } else if (seg.kind == Kind::Junction) {
            const auto [cx, cz] = at(0, half, h);
            t.junctions.push_back({cx, cz, h, seg.degrees});
            t.pieces.push_back({false, cx, cz, h, b.width, 0, 0});
            const double arm = seg.length;
            for (double a : {0.0, 90.0, -90.0}) {
                if (a == seg.degrees || arm <= 0) continue;
                const double ha = h + a, ra = rad(ha);
                t.streets.push_back({cx + half * std::sin(ra), cz + half * std::cos(ra), ha, arm});
            }
            if (seg.degrees == 0) {
                for (int i = 1; i <= 3; ++i) {
                    auto [px, pz] = at(0, b.width * i / 3, h);
                    t.samples.push_back({px, pz, 0, h});
                }
            } else {
                // a quarter turn about the crossing's near corner, from one edge's middle to the
                // other's
                const double sign = seg.degrees > 0 ? 1 : -1;
                const auto [ox, oz] = at(sign * half, 0, h);
                for (int i = 1; i <= 4; ++i) {
                    const double hh = h + seg.degrees * i / 4;
                    t.samples.push_back({ox - sign * half * std::cos(rad(hh)),
                                         oz + sign * half * std::sin(rad(hh)), 0, hh});
                }
                h += seg.degrees;
            }
            t.keep.push_back(t.samples.size() - 1);
        } else {  // a gap: nothing under it; the road goes on past it at the same height
            t.keep.push_back(t.samples.size() - 1);
            t.gaps.push_back({x, z, h, seg.length, y});
            auto [px, pz] = at(0, seg.length, h);
            t.samples.push_back({px, pz, y, h});
            t.keep.push_back(t.samples.size() - 1);
        }
        x = t.samples.back().x;
        z = t.samples.back().z;
        if (seg.kind != Kind::Junction) t.keep.push_back(t.samples.size() - 1);
    }
    return t;
}

// A point `side` metres to the right of (x, z) facing heading h, `forward` ahead.
std::pair<double, double> offset(double x, double z, double h, double side, double forward = 0) {
    const double a = rad(h);
    return {x + side * std::cos(a) + forward * std::sin(a),
            z - side * std::sin(a) + forward * std::cos(a)};
}

// The route's samples binned in square cells, so that asking whether a point is near the road
// looks at a few cells rather than at every sample: a town along a long road stays linear.
class Clearance {
public:
    static constexpr double kCell = 8.0;

    void add(double x, double z) {
        points_.push_back({x, z});
        cells_[key(cell(x), cell(z))].push_back(points_.size() - 1);
    }

    bool near(double px, double pz, double clearance) const {
        const long long reach = static_cast<long long>(std::ceil(clearance / kCell));
        const long long cx = cell(px), cz = cell(pz);
        for (long long ix = cx - reach; ix <= cx + reach; ++ix)
            for (long long iz = cz - reach; iz <= cz + reach; ++iz) {
                auto it = cells_.find(key(ix, iz));
                if (it == cells_.end()) continue;
                for (std::size_t i : it->second) {
                    const auto [sx, sz] = points_[i];
                    if ((px - sx) * (px - sx) + (pz - sz) * (pz - sz) < clearance * clearance)
                        return true;
                }
            }
        return false;
    }

private:
    // The route is bounded (check_bounds), so every cell index fits well inside 32 bits.
    static long long cell(double v) { return static_cast<long long>(std::floor(v / kCell)); }
    static long long key(long long ix, long long iz) { return ix * 1000003LL + iz; }

    std::vector<std::pair<double, double>> points_;
    std::unordered_map<long long, std::vector<std::size_t>> cells_;
};

double round_to(double v, double unit) {
    return std::round(v / unit) * unit;
}

using Vec = std::array<double, 3>;

Vec vec(double x, double y, double z, double unit = 0.001) {
    return {round_to(x, unit), round_to(y, unit), round_to(z, unit)};
}

json line_point(double x, double y, double z) {
    json out(json::value_t::array);
    auto& a = out.get_ref<json::array_t&>();
    a.reserve(3);
    for (double v : vec(x, y, z, 0.01)) a.emplace_back(v);
    return out;
}

Placement instance(const char* prefab, std::string name, Vec position,
                   std::optional<Vec> rotation = std::nullopt,
                   std::optional<Vec> scale = std::nullopt) {
    Placement p;
    p.prefab = prefab;
    p.name = std::move(name);
    p.position = position;
    p.rotation = rotation;
    p.scale = scale;
    return p;
}

Placement recoloured(Placement p, const char* child, const char* material) {
    p.recolour_child = child;
    p.recolour_material = material;
    return p;
}

// {"name": name, "children": [the instances]}
json group(const char* name, const std::vector<Placement>& children, const GenerateContext& ctx) {
    json out(json::value_t::object);
    out["name"] = name;
    place(out, children, ctx);
    return out;
}

// What stands along the road, by the kind of place it runs through.
struct Scenery {
    // how many samples apart the verge pairs, the buildings and the trees stand: a town is dense,
    // the farms and the park are sparser
    std::size_t verge_every, back_every, tree_every;
    // a pair at the verge: alternately
    const char* verge_a;
    const char* verge_b;
    double verge_side;
    // one back from the road on each side
    const char* back;
    const char* const* back_colours;
    std::size_t back_colour_count;
    double back_side;
    // a tree between them, unless null (a stunt park has its grandstands)
    const char* tree_colour;
};

const char* const kHouses[] = {"BuildingCream", "BuildingBrick", "BuildingBlue", "BuildingGrey",
                               "BuildingMint"};
const char* const kBarns[] = {"BarnRed", "BarnRed", "BuildingCream", "Crate", "BarnRed"};
const char* const kStands[] = {"StandRed", "StandBlue", "StandYellow", "StandBlue", "StandRed"};

const Scenery& scenery_of(const std::string& name) {
    static const Scenery city{5, 7, 9, "StreetLight", "Tree", 4, "Building", kHouses, 5, 16,
                              "TreeLeavesLight"};
    static const Scenery country{8, 10, 13, "Fence", "Tree", 3.5, "Barn", kBarns, 5, 20,
                                 "TreeLeavesLight"};
    static const Scenery park{8, 10, 13, "Flag", "TyreStack", 3.5, "Grandstand", kStands, 5, 18,
                              nullptr};
    return name == "country" ? country : name == "park" ? park : city;
}

void generate_road(json& level, const json& fields, const GenerateContext& ctx) {
    RouteBuilder b;
    LoadContext reading;
    reading.file = ctx.where;
    for (auto& [k, v] : fields.items()) {
        reading.field = k;
        if (k == "route") {
            FieldCodec<std::vector<RouteSegment>>::read(v, reading, b.route);
        } else if (k == "width") {
            FieldCodec<float>::read(v, reading, b.width);
        } else if (k == "seed") {
            FieldCodec<int>::read(v, reading, b.seed);
        } else if (k == "scenery") {
            FieldCodec<std::string>::read(v, reading, b.scenery);
        }
    }
    check_bounds(b, ctx);

    Trace t = trace(b);
    const std::vector<Sample>& samples = t.samples;
    const double width = b.width, half = width / 2;

    // past the goal, a run-off at the goal's height before the wall
    const Sample start = samples.front(), end = samples.back();
    {
        auto [rx, rz] = offset(end.x, end.z, end.heading, 0, 8);
        t.pieces.push_back({false, rx, rz, end.heading, 16, end.y, end.y});
    }

    std::vector<Placement> road, marks, barriers, decks, town;
    // About one a sample of each: a thousand instances are not moved again as the lists grow.
    for (auto* list : {&road, &marks, &barriers}) list->reserve(samples.size() + 8);
    for (std::size_t i = 0; i < t.pieces.size(); ++i) {
        const Piece& p = t.pieces[i];
        const bool run_off = i + 1 == t.pieces.size();
        const std::string n = run_off ? std::string("RunOff") : std::to_string(i);
        const double pitch = p.pitch(), along = p.slope_length();
        const double overlap = p.overlap;
        road.push_back(instance("RoadPiece", "Road" + n, vec(p.x, p.mid() + 0.02, p.z),
                                vec(-pitch, p.heading, 0), vec(width, 0.04, along + overlap)));
        if (std::max(p.y0, p.y1) > 0.02) {
            // The road above the ground stands on a deck that carries the car: a box whose top is
            // the surface, deep enough to reach the ground wherever the piece is.
            const double deep = std::max(p.y0, p.y1) + 1;
            const double a = rad(pitch), hr = rad(p.heading);
            const double ux = -std::sin(hr) * std::sin(a), uy = std::cos(a),
                         uz = -std::cos(hr) * std::sin(a);
            decks.push_back(instance("RoadDeck", "Deck" + n,
                                     vec(p.x - ux * deep / 2, p.mid() - uy * deep / 2,
                                         p.z - uz * deep / 2),
                                     vec(-pitch, p.heading, 0),
                                     vec(width + 1.8, deep, along + std::max(overlap, 0.05))));
        }
        const int chunks = std::max(1, static_cast<int>(std::ceil(p.length / 20)));
        for (int c = 0; c < chunks; ++c) {
            const double f = (c + 0.5) / chunks;
            const double cy = p.y0 + (p.y1 - p.y0) * f;
            if (cy < 0.5) continue;  // on the ground the player steers, not a wall
            const double fwd = -p.length / 2 + p.length * f;
            const double len = along / chunks + (p.turn ? 0.8 : 0.05);
            for (auto [side, tag] : {std::pair{-half - 0.4, "L"}, std::pair{half + 0.4, "R"}}) {
                auto [bx, bz] = offset(p.x, p.z, p.heading, side, fwd);
                barriers.push_back(instance("Barrier",
                                            "Barrier" + std::string(tag) + n + "_" +
                                                std::to_string(c),
                                            vec(bx, cy + 0.5, bz), vec(-pitch, p.heading, 0),
                                            vec(0.6, 1.0, len)));
            }
        }
    }
    int dash = 0;
    for (const Span& s : t.spans) {
        const int dashes = static_cast<int>(std::floor(s.length / 12));
        for (int d = 0; d < dashes; ++d) {
            const double fwd = 6 + d * 12, u = fwd / s.length;
            const double dy = s.rise * 6 * u * (1 - u) / s.length;  // the slope of the ease
            auto [mx, mz] = offset(s.x, s.z, s.heading, 0, fwd);
            marks.push_back(instance("RoadMarking", "Dash" + std::to_string(dash++),
                                     vec(mx, s.y0 + s.rise * ease(u) + 0.045, mz),
                                     vec(-std::atan(dy) * 180 / kPi, s.heading, 0),
                                     vec(0.25, 0.02, 3)));
        }
    }
    // side streets off the junctions, with a stop line where each meets the crossing
    for (std::size_t i = 0; i < t.streets.size(); ++i) {
        const SideStreet& s = t.streets[i];
        const std::string n = std::to_string(i);
        auto [sx, sz] = offset(s.x, s.z, s.heading, 0, s.length / 2);
        road.push_back(instance("RoadPiece", "Street" + n, vec(sx, 0.02, sz),
                                vec(0, s.heading, 0), vec(width, 0.04, s.length)));
        auto [lx, lz] = offset(s.x, s.z, s.heading, half / 2, 1.5);
        marks.push_back(instance("RoadMarking", "StopLine" + n, vec(lx, 0.045, lz),
                                 vec(0, s.heading, 0), vec(half - 0.5, 0.02, 0.5)));
    }
    // the jumps: a kicker at the edge, walls along the drop so that a car that falls short stays
    // in it until it is put back, and water at its bottom
    for (std::size_t i = 0; i < t.gaps.size(); ++i) {
        const Gap& g = t.gaps[i];
        const std::string n = std::to_string(i);
        auto [kx, kz] = offset(g.x, g.z, g.heading, 0, -5.4);
        barriers.push_back(instance("Ramp", "Kicker" + n, vec(kx, g.y, kz), vec(0, g.heading, 0)));
        for (auto [side, tag] : {std::pair{-half - 1.3, "L"}, std::pair{half + 1.3, "R"}}) {
            auto [wx, wz] = offset(g.x, g.z, g.heading, side, g.length / 2);
            barriers.push_back(instance("Wall", "PitWall" + std::string(tag) + n,
                                        vec(wx, (g.y + 1.5) / 2, wz), vec(0, g.heading, 0),
                                        vec(0.8, g.y + 1.5, g.length + 2)));
        }
        auto [px, pz] = offset(g.x, g.z, g.heading, 0, g.length / 2);
        // the plane mesh is 10 m square
        road.push_back(instance("Pit", "Pit" + n, vec(px, 0.03, pz), vec(0, g.heading, 0),
                                vec((width + 1.8) / 10, 1, g.length / 10)));
        // in a stunt park, a hoop to fly through; it stands on the drop's walls and stops nothing
        if (b.scenery == "park")
            town.push_back(instance("Hoop", "Hoop" + n, vec(px, g.y, pz), vec(0, g.heading, 0),
                                    vec(width / 12 + 0.15, 1, 1)));
    }
    // behind the start and past the goal
    auto [bx, bz] = offset(start.x, start.z, start.heading, 0, -6);
    barriers.push_back(instance("Barrier", "BarrierStart", vec(bx, 0.5, bz),
                                vec(0, start.heading, 0), vec(width + 1.4, 1.0, 0.6)));
    auto [wx, wz] = offset(end.x, end.z, end.heading, 0, 16);
    barriers.push_back(instance("Barrier", "BarrierEnd", vec(wx, end.y + 0.75, wz),
                                vec(0, end.heading, 0), vec(width + 1.4, 1.5, 0.8)));
    road.insert(road.end(), std::make_move_iterator(decks.begin()),
                std::make_move_iterator(decks.end()));
    road.insert(road.end(), std::make_move_iterator(marks.begin()),
                std::make_move_iterator(marks.end()));

    // the town, the farms or the park, clear of the road and of the side streets
    Clearance clear;
    for (const Sample& s : samples) clear.add(s.x, s.z);
    for (const SideStreet& s : t.streets)
        for (double d = 0; d <= s.length; d += kSampleStep) {
            auto [px, pz] = offset(s.x, s.z, s.heading, 0, d);
            clear.add(px, pz);
        }
    const Scenery& look = scenery_of(b.scenery);
    Scatter rng(static_cast<std::uint32_t>(std::abs(b.seed)));
    town.reserve(town.size() + samples.size());
    int n = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const auto [x, z, y, h] = samples[i];
        if (i % look.verge_every == 0) {
            for (int side : {-1, 1}) {
                auto [px, pz] = offset(x, z, h, side * (half + look.verge_side));
                if (clear.near(px, pz, half + 2.5)) continue;
                if ((i / look.verge_every) % 2) {
                    town.push_back(instance(look.verge_a,
                                            look.verge_a + std::to_string(n), vec(px, 0, pz),
                                            vec(0, h + (side < 0 ? 90 : -90), 0)));
                } else {
                    const double s = rng.uniform(0.8, 1.3);
                    town.push_back(instance(look.verge_b, look.verge_b + std::to_string(n),
                                            vec(px, 0, pz), vec(0, h, 0), vec(s, s, s)));
                }
                ++n;
            }
        }
        if (i % look.back_every == 3) {
            for (int side : {-1, 1}) {
                auto [px, pz] = offset(x, z, h, side * (half + look.back_side + rng.uniform(0, 6)));
                if (clear.near(px, pz, half + 10)) continue;
                const char* material = look.back_colours[rng.below(look.back_colour_count)];
                const double tall = rng.uniform(0.8, 1.6);
                town.push_back(recoloured(
                    instance(look.back, look.back + std::to_string(n), vec(px, 0, pz),
                             vec(0, h + (side > 0 ? 90 : -90), 0), vec(1, tall, 1)),
                    "Block", material));
                ++n;
            }
        }
        if (look.tree_colour && i % look.tree_every == 6) {
            for (int side : {-1, 1}) {
                auto [px, pz] = offset(x, z, h, side * (half + 9 + rng.uniform(0, 3)));
                if (clear.near(px, pz, half + 6)) continue;
                const double s = rng.uniform(0.9, 1.5);
                town.push_back(recoloured(instance("Tree", "Tree" + std::to_string(n),
                                                   vec(px, 0, pz), std::nullopt, vec(s, s, s)),
                                          "Crown", look.tree_colour));
                ++n;
            }
        }
    }

    // a coin every third sample, clear of the start and of the goal, and an arc of them over
    // each gap where a car that clears it flies
    std::vector<Placement> coins;
    coins.reserve(samples.size() / 3 + 1);
    std::size_t k = 0;
    if (samples.size() > 11)
        for (std::size_t i = 5; i < samples.size() - 6; i += 3, ++k)
            coins.push_back(instance("Coin", "Coin" + std::to_string(k),
                                     vec(samples[i].x, samples[i].y + 0.8, samples[i].z),
                                     vec(0, samples[i].heading, 0)));
    for (const Gap& g : t.gaps)
        for (double f : {0.25, 0.5, 0.75}) {
            auto [cx, cz] = offset(g.x, g.z, g.heading, 0, g.length * f);
            coins.push_back(instance("Coin", "Coin" + std::to_string(k++),
                                     vec(cx, g.y + 2.4 + 3 * f * (1 - f) * 4, cz),
                                     vec(0, g.heading, 0)));
        }

    // way points for the trail: every 24 m, and at every corner and edge of the route
    std::vector<std::size_t> picks;
    {
        std::size_t keep = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            while (keep < t.keep.size() && t.keep[keep] < i) ++keep;
            const bool must = keep < t.keep.size() && t.keep[keep] == i;
            const bool bend = !picks.empty() &&
                              std::fabs(samples[i].heading - samples[picks.back()].heading) >= 30;
            if (must || bend || picks.empty() || i - picks.back() >= 6 || i + 1 == samples.size())
                if (picks.empty() || picks.back() != i) picks.push_back(i);
        }
    }
    std::vector<Placement> waypoints;
    json line = json::array(), points = json::array();
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const Sample& s = samples[picks[i]];
        waypoints.push_back(instance("Waypoint", "WP" + std::to_string(i), vec(s.x, s.y + 0.3, s.z)));
        line.push_back(line_point(s.x, s.y + 0.15, s.z));
        points.push_back("../Route/WP" + std::to_string(i));
    }
    json trail = {
        {"name", "Trail"},
        {"components",
         json::array({{{"type", "LineRenderer"},
                       {"width", 0.6},
                       {"color", {0.2, 0.9, 1, 0.8}},
                       {"positions", std::move(line)}},
                      {{"type", "TrailManager"},
                       {"Trail", "."},
                       {"PlayerNavigationHead", "../PlayerCar/NavigationHead"},
                       {"Points", std::move(points)}}})}};

    // where the crossings are, for what drives through them
    json junctions = {{"name", "Junctions"}, {"children", json::array()}};
    for (std::size_t i = 0; i < t.junctions.size(); ++i) {
        const Junction& j = t.junctions[i];
        junctions["children"].push_back({{"name", "Junction" + std::to_string(i)},
                                         {"position", vec(j.x, 0, j.z)},
                                         {"rotation", vec(0, j.heading, 0)}});
    }

    json& kids = level["children"];
    if (kids.is_null()) kids = json::array();
    if (!kids.is_array()) ctx.fail("", "'children' is a list");
    for (auto& child : kids)
        if (child.is_object() && child.value("name", "") == "Goal" && !child.contains("position")) {
            child["position"] = vec(end.x, end.y, end.z);
            child["rotation"] = vec(0, end.heading, 0);
        }
    kids.push_back(group("Road", road, ctx));
    kids.push_back(group("Barriers", barriers, ctx));
    kids.push_back(group("Town", town, ctx));
    kids.push_back(group("Coins", coins, ctx));
    kids.push_back(group("Route", waypoints, ctx));
    kids.push_back(std::move(trail));
    if (!t.junctions.empty()) kids.push_back(std::move(junctions));
}

}  // namespace

void RouteBuilder::bind(Binder<RouteBuilder>& b) {
    b.field("route", &RouteBuilder::route)
        .field("width", &RouteBuilder::width)
        .field("seed", &RouteBuilder::seed)
        .field("scenery", &RouteBuilder::scenery)
        .generates(generate_road);
}
QV_COMPONENT(RouteBuilder);

}  // namespace qv::game

namespace qv {

void FieldCodec<game::RouteSegment>::read(const nlohmann::json& j, const LoadContext& ctx,
                                          game::RouteSegment& out) {
    using Kind = game::RouteSegment::Kind;
    const char* shape =
        "a segment is [\"straight\", metres, rise?], [\"turn\", degrees, radius, rise?], "
        "[\"junction\", degrees, side-street metres?] or [\"gap\", metres]";
    if (!j.is_array() || j.empty() || !j[0].is_string()) ctx.fail(shape);
    const std::string& kind = j[0].get_ref<const std::string&>();
    out = {};
    if (kind == "straight" && (j.size() == 2 || j.size() == 3)) {
        out.kind = Kind::Straight;
        FieldCodec<float>::read(j[1], ctx, out.length);
        if (j.size() == 3) FieldCodec<float>::read(j[2], ctx, out.rise);
    } else if (kind == "turn" && (j.size() == 3 || j.size() == 4)) {
        out.kind = Kind::Turn;
        FieldCodec<float>::read(j[1], ctx, out.degrees);
        FieldCodec<float>::read(j[2], ctx, out.radius);
        if (j.size() == 4) FieldCodec<float>::read(j[3], ctx, out.rise);
    } else if (kind == "junction" && (j.size() == 2 || j.size() == 3)) {
        out.kind = Kind::Junction;
        FieldCodec<float>::read(j[1], ctx, out.degrees);
        out.length = 40;
        if (j.size() == 3) FieldCodec<float>::read(j[2], ctx, out.length);
    } else if (kind == "gap" && j.size() == 2) {
        out.kind = Kind::Gap;
        FieldCodec<float>::read(j[1], ctx, out.length);
    } else {
        ctx.fail(shape);
    }
}

}  // namespace qv
