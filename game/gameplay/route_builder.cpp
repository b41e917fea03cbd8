#include "game/gameplay/route_builder.h"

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

struct Sample {
    double x, z, heading;
};

struct Piece {
    bool turn;
    double x, z, heading, length;
};

// Samples about every 4 m along the route, and the pieces the road is laid from: one per
// straight, one per sampled step of a turn.
void trace(const std::vector<RouteSegment>& route, std::vector<Sample>& samples,
           std::vector<Piece>& pieces) {
    double x = 0, z = 0, h = 0;
    samples.push_back({x, z, h});
    for (const RouteSegment& seg : route) {
        if (!seg.turn) {
            const double length = seg.length;
            const int n = std::max(1, static_cast<int>(std::ceil(length / kSampleStep)));
            for (int i = 1; i <= n; ++i) {
                const double d = length * i / n;
                samples.push_back({x + d * std::sin(rad(h)), z + d * std::cos(rad(h)), h});
            }
            pieces.push_back({false, x + length / 2 * std::sin(rad(h)),
                              z + length / 2 * std::cos(rad(h)), h, length});
            x = samples.back().x;
            z = samples.back().z;
            continue;
        }
        const double degrees = seg.degrees, radius = seg.radius;
        const double arc = std::fabs(rad(degrees)) * radius;
        const int n = std::max(2, static_cast<int>(std::ceil(arc / kSampleStep)));
        const double sign = degrees > 0 ? 1 : -1;
        // the centre of the turn lies to the right (or left) of the car
        const double cx = x + sign * radius * std::cos(rad(h));
        const double cz = z - sign * radius * std::sin(rad(h));
        for (int i = 1; i <= n; ++i) {
            const double hh = h + degrees * i / n;
            const double px = cx - sign * radius * std::cos(rad(hh));
            const double pz = cz + sign * radius * std::sin(rad(hh));
            const Sample prev = samples.back();
            pieces.push_back({true, (prev.x + px) / 2, (prev.z + pz) / 2,
                              h + degrees * (i - 0.5) / n, arc / n});
            samples.push_back({px, pz, hh});
        }
        x = samples.back().x;
        z = samples.back().z;
        h += degrees;
    }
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

    explicit Clearance(const std::vector<Sample>& samples) : samples_(samples) {
        cells_.reserve(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            cells_[key(cell(samples[i].x), cell(samples[i].z))].push_back(i);
    }

    bool near(double px, double pz, double clearance) const {
        const long long reach = static_cast<long long>(std::ceil(clearance / kCell));
        const long long cx = cell(px), cz = cell(pz);
        for (long long ix = cx - reach; ix <= cx + reach; ++ix)
            for (long long iz = cz - reach; iz <= cz + reach; ++iz) {
                auto it = cells_.find(key(ix, iz));
                if (it == cells_.end()) continue;
                for (std::size_t i : it->second) {
                    const Sample& s = samples_[i];
                    if ((px - s.x) * (px - s.x) + (pz - s.z) * (pz - s.z) < clearance * clearance)
                        return true;
                }
            }
        return false;
    }

private:
    // The route is bounded (check_bounds), so every cell index fits well inside 32 bits.
    static long long cell(double v) { return static_cast<long long>(std::floor(v / kCell)); }
    static long long key(long long ix, long long iz) { return ix * 1000003LL + iz; }

    const std::vector<Sample>& samples_;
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

// {"name": name, "children": [the instances]}
json group(const char* name, const std::vector<Placement>& children, const GenerateContext& ctx) {
    json out(json::value_t::object);
    out["name"] = name;
    place(out, children, ctx);
    return out;
}

// What a level can be: a drive of a few minutes at most. Checked before anything is traced, so
// that a mistyped radius or a pasted-in list of a hundred thousand pieces is an error at once
// rather than minutes of building and gigabytes of road.
constexpr std::size_t kMaxSegments = 200;
constexpr double kMaxRouteMetres = 5000;
constexpr double kMaxStraight = 2000;
constexpr double kMinRadius = 2, kMaxRadius = 1000;

void check_bounds(const RouteBuilder& b, const GenerateContext& ctx) {
    if (b.route.empty()) ctx.fail("route", "a route needs at least one segment");
    if (b.route.size() > kMaxSegments)
        ctx.fail("route", "a route has at most " + std::to_string(kMaxSegments) +
                              " segments; this one has " + std::to_string(b.route.size()));
    if (!(b.width > 1 && b.width < 200)) ctx.fail("width", "a road is 1 to 200 m wide");
    double total = 0;
    for (std::size_t i = 0; i < b.route.size(); ++i) {
        const RouteSegment& s = b.route[i];
        const std::string at = "segment " + std::to_string(i + 1) + ": ";
        if (s.turn) {
            if (!(s.degrees != 0 && std::fabs(s.degrees) <= 360))
                ctx.fail("route", at + "a turn is of 360 degrees at most, and not of 0");
            if (!(s.radius >= kMinRadius && s.radius <= kMaxRadius))
                ctx.fail("route", at + "a turn's radius is 2 to 1000 m");
            total += std::fabs(rad(s.degrees)) * s.radius;
        } else {
            if (!(s.length > 0 && s.length <= kMaxStraight))
                ctx.fail("route", at + "a straight is more than 0 and at most 2000 m long");
            total += s.length;
        }
        if (total > kMaxRouteMetres)
            ctx.fail("route", at + "the route is longer than a level's 5000 m");
    }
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
        }
    }
    check_bounds(b, ctx);

    std::vector<Sample> samples;
    std::vector<Piece> pieces;
    trace(b.route, samples, pieces);
    const double width = b.width, half = width / 2;

    std::vector<Placement> road, marks, barriers;
    // About one a sample of each: a thousand instances are not moved again as the lists grow.
    for (auto* list : {&road, &marks, &barriers}) list->reserve(samples.size() + 8);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        const std::string n = std::to_string(i);
        road.push_back(instance("RoadPiece", "Road" + n, vec(p.x, 0.02, p.z), vec(0, p.heading, 0),
                                vec(width, 0.04, p.length + (p.turn ? 0.6 : 0.0))));
        const int chunks = std::max(1, static_cast<int>(std::ceil(p.length / 20)));
        for (int c = 0; c < chunks; ++c) {
            const double fwd = -p.length / 2 + p.length * (c + 0.5) / chunks;
            const double len = p.length / chunks + (p.turn ? 0.8 : 0.05);
            for (auto [side, tag] : {std::pair{-half - 0.4, "L"}, std::pair{half + 0.4, "R"}}) {
                auto [bx, bz] = offset(p.x, p.z, p.heading, side, fwd);
                barriers.push_back(instance("Barrier",
                                            "Barrier" + std::string(tag) + n + "_" +
                                                std::to_string(c),
                                            vec(bx, 0.5, bz), vec(0, p.heading, 0),
                                            vec(0.6, 1.0, len)));
            }
        }
        if (!p.turn) {
            const int dashes = static_cast<int>(std::floor(p.length / 9));
            for (int d = 0; d < dashes; ++d) {
                auto [mx, mz] = offset(p.x, p.z, p.heading, 0, -p.length / 2 + 4.5 + d * 9);
                marks.push_back(instance("RoadMarking", "Dash" + n + "_" + std::to_string(d),
                                         vec(mx, 0.045, mz), vec(0, p.heading, 0),
                                         vec(0.25, 0.02, 3)));
            }
        }
    }
    // behind the start and past the goal
    const Sample start = samples.front(), end = samples.back();
    auto [bx, bz] = offset(start.x, start.z, start.heading, 0, -6);
    barriers.push_back(instance("Barrier", "BarrierStart", vec(bx, 0.5, bz),
                                vec(0, start.heading, 0), vec(width + 1.4, 1.0, 0.6)));
    auto [wx, wz] = offset(end.x, end.z, end.heading, 0, 16);
    barriers.push_back(instance("Barrier", "BarrierEnd", vec(wx, 0.75, wz), vec(0, end.heading, 0),
                                vec(width + 1.4, 1.5, 0.8)));
    auto [rx, rz] = offset(end.x, end.z, end.heading, 0, 8);
    road.push_back(instance("RoadPiece", "RoadRunOff", vec(rx, 0.02, rz), vec(0, end.heading, 0),
                            vec(width, 0.04, 16)));
    road.insert(road.end(), std::make_move_iterator(marks.begin()),
                std::make_move_iterator(marks.end()));

    // the town
    Scatter rng(static_cast<std::uint32_t>(std::abs(b.seed)));
    static const char* kHouses[] = {"BuildingCream", "BuildingBrick", "BuildingBlue",
                                    "BuildingGrey", "BuildingMint"};
    std::vector<Placement> town;
    town.reserve(samples.size());
    const Clearance clear(samples);
    int n = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const auto [x, z, h] = samples[i];
        if (i % 5 == 0) {
            for (int side : {-1, 1}) {
                auto [px, pz] = offset(x, z, h, side * (half + 4));
                if (clear.near(px, pz, half + 2.5)) continue;
                if ((i / 5) % 2) {
                    town.push_back(instance("StreetLight", "StreetLight" + std::to_string(n),
                                            vec(px, 0, pz),
                                            vec(0, h + (side < 0 ? 90 : -90), 0)));
                } else {
                    const double s = rng.uniform(0.8, 1.3);
                    town.push_back(instance("Tree", "Tree" + std::to_string(n), vec(px, 0, pz),
                                            std::nullopt, vec(s, s, s)));
                }
                ++n;
            }
        }
        if (i % 7 == 3) {
            for (int side : {-1, 1}) {
                auto [px, pz] = offset(x, z, h, side * (half + 16 + rng.uniform(0, 6)));
                if (clear.near(px, pz, half + 10)) continue;
                const char* material = kHouses[rng.below(5)];
                const double tall = rng.uniform(0.8, 1.6);
                Placement house = instance("Building", "House" + std::to_string(n),
                                           vec(px, 0, pz), vec(0, h + (side > 0 ? 90 : -90), 0),
                                           vec(1, tall, 1));
                house.recolour_child = "Block";
                house.recolour_material = material;
                town.push_back(std::move(house));
                ++n;
            }
        }
        if (i % 9 == 6) {
            for (int side : {-1, 1}) {
                auto [px, pz] = offset(x, z, h, side * (half + 9 + rng.uniform(0, 3)));
                if (clear.near(px, pz, half + 6)) continue;
                const double s = rng.uniform(0.9, 1.5);
                Placement tree = instance("Tree", "Tree" + std::to_string(n), vec(px, 0, pz),
                                          std::nullopt, vec(s, s, s));
                tree.recolour_child = "Crown";
                tree.recolour_material = "TreeLeavesLight";
                town.push_back(std::move(tree));
                ++n;
            }
        }
    }

    // a coin every third sample, clear of the start and of the goal
    std::vector<Placement> coins;
    coins.reserve(samples.size() / 3 + 1);
    if (samples.size() > 11)
        for (std::size_t i = 5, k = 0; i < samples.size() - 6; i += 3, ++k)
            coins.push_back(instance("Coin", "Coin" + std::to_string(k),
                                     vec(samples[i].x, 0.8, samples[i].z),
                                     vec(0, samples[i].heading, 0)));

    // way points every 24 m for the trail, and the trail through them
    std::vector<Sample> picks;
    for (std::size_t i = 0; i < samples.size(); i += 6) picks.push_back(samples[i]);
    if ((samples.size() - 1) % 6 != 0) picks.push_back(samples.back());
    std::vector<Placement> waypoints;
    json line = json::array(), points = json::array();
    for (std::size_t i = 0; i < picks.size(); ++i) {
        waypoints.push_back(instance("Waypoint", "WP" + std::to_string(i),
                                     vec(picks[i].x, 0.3, picks[i].z)));
        line.push_back(line_point(picks[i].x, 0.15, picks[i].z));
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

    json& kids = level["children"];
    if (kids.is_null()) kids = json::array();
    if (!kids.is_array()) ctx.fail("", "'children' is a list");
    for (auto& child : kids)
        if (child.is_object() && child.value("name", "") == "Goal" && !child.contains("position")) {
            child["position"] = vec(end.x, 0, end.z);
            child["rotation"] = vec(0, end.heading, 0);
        }
    kids.push_back(group("Road", road, ctx));
    kids.push_back(group("Barriers", barriers, ctx));
    kids.push_back(group("Town", town, ctx));
    kids.push_back(group("Coins", coins, ctx));
    kids.push_back(group("Route", waypoints, ctx));
    kids.push_back(std::move(trail));
}

}  // namespace

void RouteBuilder::bind(Binder<RouteBuilder>& b) {
    b.field("route", &RouteBuilder::route)
        .field("width", &RouteBuilder::width)
        .field("seed", &RouteBuilder::seed)
        .generates(generate_road);
}
QV_COMPONENT(RouteBuilder);

}  // namespace qv::game

namespace qv {

void FieldCodec<game::RouteSegment>::read(const nlohmann::json& j, const LoadContext& ctx,
                                          game::RouteSegment& out) {
    const char* shape = "a segment is [\"straight\", metres] or [\"turn\", degrees, radius]";
    if (!j.is_array() || j.empty() || !j[0].is_string()) ctx.fail(shape);
    const std::string& kind = j[0].get_ref<const std::string&>();
    if (kind == "straight" && j.size() == 2) {
        out.turn = false;
        FieldCodec<float>::read(j[1], ctx, out.length);
    } else if (kind == "turn" && j.size() == 3) {
        out.turn = true;
        FieldCodec<float>::read(j[1], ctx, out.degrees);
        FieldCodec<float>::read(j[2], ctx, out.radius);
    } else {
        ctx.fail(shape);
    }
}

}  // namespace qv
