#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/scene/registry.h"
#include "game/gameplay/route_builder.h"

// The shape of a level's route, worked out before anything is laid: the bounds a route must keep
// and its trace, the samples along it and the pieces, side streets, gaps and crossings the road
// is built from (route_builder.cpp lays them, route_scenery.cpp stands the town beside them).
namespace qv::game::route_detail {

inline constexpr double kSampleStep = 4.0;  // metres between route samples
inline constexpr double kPi = 3.14159265358979323846;

inline double rad(double degrees) {
    return degrees * kPi / 180.0;
}

// Smooth at both ends, so a slope meets the flat without a kink a car would jump at.
inline double ease(double t) {
    return t * t * (3 - 2 * t);
}

// A point `side` metres to the right of (x, z) facing heading h, `forward` ahead.
std::pair<double, double> offset(double x, double z, double h, double side, double forward = 0);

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

// What a level can be, checked before anything is traced; a route outside it is an error naming
// the segment.
void check_bounds(const RouteBuilder& b, const GenerateContext& ctx);

// Samples about every 4 m along the route, and the pieces the road is laid from: one per flat
// straight, one per sampled step of a turn or a slope.
Trace trace(const RouteBuilder& b);

}  // namespace qv::game::route_detail
