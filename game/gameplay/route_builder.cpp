#include "game/gameplay/route_builder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/scene/placement.h"
#include "game/gameplay/route_placements.h"
#include "game/gameplay/route_scenery.h"
#include "game/gameplay/route_shape.h"

namespace qv::game {

namespace {

using json = nlohmann::json;
using namespace route_detail;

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
    lay_scenery(b, t, town);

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
                       // laid in the level's frame like the way points it joins, so it lies on
                       // the road wherever the level stands
                       {"useWorldSpace", false},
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
