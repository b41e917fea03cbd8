/*
 * Stands buildings, trees and verge pieces beside a traced route. The route's samples and points
 * along each side street first go into a grid; one walk over the samples then proposes a left and
 * a right spot at fixed intervals, drops those too near a road point and appends a placement for
 * the rest. Sizes, colours and some distances come from a single random stream, so the order of
 * the draws, and which spots are dropped, decide everything drawn later.
 */
#include "game/gameplay/route_scenery.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>

#include "game/gameplay/route_placements.h"

namespace qv::game::route_detail {

namespace {

// The town's scatter: the Mersenne twister seeded and drawn from exactly as the levels were
// first laid out with, so a level keeps its houses and trees where they have always stood.
class Scatter {
public:
    // The twister's seeding by array, with a key of one word: the seed is mixed into the whole
    // state in two passes instead of being its first word.
    explicit Scatter(std::uint32_t seed) {
        init(19650218u);
        std::size_t i = 1;
        for (std::size_t k = kN; k; --k) {
            mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1664525u)) + seed;
            // Each step reads mt_[i - 1], so on wrapping, the last word is copied to 0 and the
            // index goes back to 1.
            if (++i >= kN) {
                mt_[0] = mt_[kN - 1];
                i = 1;
            }
        }
        // Goes on from where the first pass stopped: its 624 steps from 1 wrap once and leave i at
        // 2.
        for (std::size_t k = kN - 1; k; --k) {
            mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1566083941u)) -
                     static_cast<std::uint32_t>(i);
            if (++i >= kN) {
                mt_[0] = mt_[kN - 1];
                i = 1;
            }
        }
        // A state of nothing but zeros would yield zeros for ever; this set bit rules it out.
        mt_[0] = 0x80000000u;
    }

    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }

    // One of n choices, without the bias of a modulo.
    std::size_t below(std::size_t n) {
        // The bit length of n, which must be at least 1. For 5 it is 3, so a draw is 0 to 7, and
        // 5, 6 and 7 are thrown away and drawn again; one call may therefore use several outputs.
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
        // Leaves index_ at kN, so the first next() makes a fresh block out of the seeded state.
        for (index_ = 1; index_ < kN; ++index_)
            mt_[index_] = 1812433253u * (mt_[index_ - 1] ^ (mt_[index_ - 1] >> 30)) +
                          static_cast<std::uint32_t>(index_);
    }

    std::uint32_t next() {
        if (index_ >= kN) {
            // Renews the block in place: from k = 227 on, the word 397 further wraps round to one
            // already renewed, and the algorithm counts on that.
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
        // 27 and 26 bits make one 53-bit fraction, from 0 up to but not including 1. The first
        // output must be the high part, and each call uses two.
        const std::uint32_t a = next() >> 5, b = next() >> 6;
        return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
    }

    std::array<std::uint32_t, kN> mt_{};
    std::size_t index_ = kN;
};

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
        // A clearance of 14 gives ceil(14 / 8) = 2, so 5 by 5 cells are looked at; a point nearer
        // than 14 cannot lie outside them.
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
    // Two cells share a key only if their iz differ by a multiple of 1000003.
    static long long key(long long ix, long long iz) { return ix * 1000003LL + iz; }

    std::vector<std::pair<double, double>> points_;
    std::unordered_map<long long, std::vector<std::size_t>> cells_;
};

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
    // Must be the length of back_colours, since it bounds the index drawn into that array.
    std::size_t back_colour_count;
    double back_side;
    // a tree between them, unless null (a stunt park has its grandstands)
    const char* tree_colour;
};

const char* const kHouses[] = {"BuildingCream", "BuildingBrick", "BuildingBlue", "BuildingGrey",
                               "BuildingMint"};
// Repeats are weights: a barn is BarnRed three times in five.
const char* const kBarns[] = {"BarnRed", "BarnRed", "BuildingCream", "Crate", "BarnRed"};
const char* const kStands[] = {"StandRed", "StandBlue", "StandYellow", "StandBlue", "StandRed"};

const Scenery& scenery_of(const std::string& name) {
    static const Scenery city{5, 7, 9, "StreetLight", "Tree", 4, "Building", kHouses, 5, 16,
                              "TreeLeavesLight"};
    static const Scenery country{8, 10, 13, "Fence", "Tree", 3.5, "Barn", kBarns, 5, 20,
                                 "TreeLeavesLight"};
    static const Scenery park{8, 10, 13, "Flag", "TyreStack", 3.5, "Grandstand", kStands, 5, 18,
                              nullptr};
    // Any other name gets the city; check_bounds accepts only these three.
    return name == "country" ? country : name == "park" ? park : city;
}

}  // namespace

void lay_scenery(const RouteBuilder& b, const Trace& t, std::vector<Placement>& town) {
    const std::vector<Sample>& samples = t.samples;
    const double half = b.width / 2;
    Clearance clear;
    // All road points go in before the first spot is tested, so a spot beside an early stretch
    // also keeps off a later one that comes back past it.
    for (const Sample& s : samples) clear.add(s.x, s.z);
    for (const SideStreet& s : t.streets)
        for (double d = 0; d <= s.length; d += kSampleStep) {
            auto [px, pz] = offset(s.x, s.z, s.heading, 0, d);
            clear.add(px, pz);
        }
    const Scenery& look = scenery_of(b.scenery);
    // Seeds 7 and -7 give the same town.
    Scatter rng(static_cast<std::uint32_t>(std::abs(b.seed)));
    // Room enough even for the city, the densest: 2/5 + 2/7 + 2/9 is about 0.91 placements a
    // sample.
    town.reserve(town.size() + samples.size());
    // Shared by the three kinds and raised only when something is placed, so no two names from
    // this call end in the same number.
    int n = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // A sample holds z before y, unlike Vec. The height goes unused: everything here stands at
        // 0.
        const auto [x, z, y, h] = samples[i];
        if (i % look.verge_every == 0) {
            for (int side : {-1, 1}) {
                auto [px, pz] = offset(x, z, h, side * (half + look.verge_side));
                // In the city the spot is half + 4 from its own sample, so that one does not rule
                // it out; another stretch or a side street passing close by does.
                if (clear.near(px, pz, half + 2.5)) continue;
                // With verge_every 5, sample 5 gives 1 and verge_a, sample 10 gives 2 and verge_b,
                // the same on both sides.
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
                // The distance is drawn before the test, so a dropped spot still uses up one draw,
                // while colour and height are drawn only for a building that is placed. Changing
                // this order, or the clearance, changes the rest of the town.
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
        // The null test comes first, so a park makes no tree draws at all.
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
}

}  // namespace qv::game::route_detail
