/*
 * Checks a list of road segments and turns it into geometry. The check goes through the segments
 * with running totals of height and length; the trace then walks the same list from the origin,
 * facing +z, and relies on those limits, such as a turn never being of 0 degrees. Each segment
 * starts from the current position, height and heading, appends its samples and the boxes, spans,
 * streets, gaps or crossings it makes, and hands its end on to the next.
 */
#include "game/gameplay/route_shape.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qv::game::route_detail {

namespace {

// What a level can be: a drive of a few minutes at most. Checked before anything is traced, so
// that a mistyped radius or a pasted-in list of a hundred thousand pieces is an error at once
// rather than minutes of building and gigabytes of road.
constexpr std::size_t kMaxSegments = 200;
// The error texts below spell out this limit and the ones after it as plain numbers, so a change
// here needs the same change there.
constexpr double kMaxRouteMetres = 5000;
constexpr double kMaxStraight = 2000;
constexpr double kMinRadius = 2, kMaxRadius = 1000;
constexpr double kMaxHeight = 30;
constexpr double kMinGapHeight = 3;  // so that a car that falls short cannot drive out
constexpr double kMaxGap = 60;

using Kind = RouteSegment::Kind;

}  // namespace

// Heading 0 faces +z with +x on the right, and headings grow to the right. From (0, 0) at heading
// 90, 2 to the side and 5 forward is (5, -2).
std::pair<double, double> offset(double x, double z, double h, double side, double forward) {
    const double a = rad(h);
    return {x + side * std::cos(a) + forward * std::sin(a),
            z - side * std::sin(a) + forward * std::cos(a)};
}

void check_bounds(const RouteBuilder& b, const GenerateContext& ctx) {
    if (b.route.empty()) ctx.fail("route", "a route needs at least one segment");
    if (b.route.size() > kMaxSegments)
        ctx.fail("route", "a route has at most " + std::to_string(kMaxSegments) +
                              " segments; this one has " + std::to_string(b.route.size()));
    // Written as a negated range, like the length and radius tests below, so that a NaN fails it
    // too.
    if (!(b.width > 1 && b.width < 200)) ctx.fail("width", "a road is 1 to 200 m wide");
    if (b.scenery != "city" && b.scenery != "country" && b.scenery != "park")
        ctx.fail("scenery", "the scenery is \"city\", \"country\" or \"park\"");
    // Both are sums over the segments so far; inside the switch, height is still that at the
    // segment's start.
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
                // The length of the arc: 90 degrees at radius 20 is about 31.4 m.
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
                // The trace lays a crossing at height 0. The centimetre allows for rounding left
                // over when rises and falls cancel out.
                if (height > 0.01) ctx.fail("route", at + "a junction lies on the ground");
                metres = b.width;
                break;
            case Kind::Gap:
                if (!(s.length >= 4 && s.length <= kMaxGap))
                    ctx.fail("route", at + "a gap is 4 to 60 m long");
                // This segment's own rise is not in height yet, and the road starts at 0, so a
                // route cannot open with a gap.
                if (height < kMinGapHeight)
                    ctx.fail("route", at + "a gap needs the road at least 3 m up (a rise before it)");
                // The test for the last segment must come first: it keeps the look at the next one
                // inside the list.
                if (i + 1 == b.route.size() || b.route[i + 1].kind == Kind::Gap)
                    ctx.fail("route", at + "a gap needs road after it to land on");
                metres = s.length;
                break;
        }
        // A 20 m straight may rise or fall 6 m; the tiny margin lets exactly 30% through despite
        // rounding.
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

Trace trace(const RouteBuilder& b) {
    Trace t;
    const double half = b.width / 2;
    double x = 0, z = 0, y = 0, h = 0;
    t.samples.push_back({x, z, y, h});
    t.keep.push_back(0);
    // Reads x and z by reference, so it measures from the start of the current segment until they
    // are moved on at the end of the loop.
    auto at = [&](double side, double forward, double heading) {
        const double a = rad(heading);
        return std::pair{x + side * std::cos(a) + forward * std::sin(a),
                         z - side * std::sin(a) + forward * std::cos(a)};
    };
    for (const RouteSegment& seg : b.route) {
        if (seg.kind == Kind::Straight) {
            const double length = seg.length, y0 = y;
            // Rounding up keeps the steps at 4 m or less: 10 m gives 3 samples, 3.33 m apart, the
            // last one exactly at the end.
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
                // 20 m makes 3 boxes of 6.67 m. Each takes the eased height at both its ends, so
                // one box ends at the height where the next begins.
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
            // A copy, not a reference: the push_back below may move the samples.
            Sample from = t.samples.back();
            for (int i = 1; i <= n; ++i) {
                // The position is found from the centre, not step by step, so errors do not add
                // up. From the origin, 90 degrees right at radius 20 turns about (20, 0) and ends
                // at (20, 20).
                const double hh = h + degrees * i / n;
                const double px = cx - sign * radius * std::cos(rad(hh));
                const double pz = cz + sign * radius * std::sin(rad(hh));
                const double py = y0 + seg.rise * i / n;
                t.samples.push_back({px, pz, py, hh});
                // The last sample closes a box even when it holds fewer than per steps.
                if (i % per != 0 && i != n) continue;
                const double swept = hh - from.heading;
                const double chord = std::hypot(px - from.x, pz - from.z);
                // The box lies along the chord, at the middle heading. At the outer edge a wedge
                // of about half times the swept angle would open: for a half width of 4 m and
                // 11.25 degrees, 1.2 * 4 * 0.196 gives 0.94 m of overlap.
                t.pieces.push_back({true, (from.x + px) / 2, (from.z + pz) / 2,
                                    from.heading + swept / 2, chord, from.y, py,
                                    std::max(0.6, 1.2 * half * std::fabs(rad(swept)))});
                from = t.samples.back();
            }
            y = y0 + seg.rise;
            // Not brought back into 0 to 360: four right turns of 90 leave h at 360.
            h += degrees;
        } else if (seg.kind == Kind::Junction) {
            // The crossing is a square as wide as the road, entered at the middle of its near
            // edge, so its centre is half a width ahead.
            const auto [cx, cz] = at(0, half, h);
            t.junctions.push_back({cx, cz, h, seg.degrees});
            t.pieces.push_back({false, cx, cz, h, b.width, 0, 0});
            const double arm = seg.length;
            for (double a : {0.0, 90.0, -90.0}) {
                // No side street where the route itself goes on. Comparing exactly works because
                // check_bounds lets only 0, 90 and -90 through.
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
                // For a right turn entered at the origin, 8 m wide, the corner is (4, 0) and the
                // arc of radius 4 ends at (4, 4), the middle of the right-hand edge.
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
            // The take-off edge. The segment before has usually kept this index already, and the
            // landing is kept again after the branches, so keep is in rising order but can repeat
            // an index.
            t.keep.push_back(t.samples.size() - 1);
            t.gaps.push_back({x, z, h, seg.length, y});
            auto [px, pz] = at(0, seg.length, h);
            t.samples.push_back({px, pz, y, h});
            t.keep.push_back(t.samples.size() - 1);
        }
        // Every branch must have added its end as the last sample by now, since the next segment
        // starts there. Height and heading are moved on inside the branches.
        x = t.samples.back().x;
        z = t.samples.back().z;
        if (seg.kind != Kind::Junction) t.keep.push_back(t.samples.size() - 1);
    }
    return t;
}

}  // namespace qv::game::route_detail
