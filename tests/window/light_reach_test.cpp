#include "apps/window/light_reach.h"

#include <algorithm>
#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace qv::window {
namespace {

// Whether the world's shader gives the point any of the light.
bool lit_by(const LightReach& l, const Vec3& p) {
    const Vec3 to = p - l.position;
    const float d = glm::length(to);
    if (d >= l.range) return false;
    return l.cos_cutoff < -1.5f || d < 1e-4f || glm::dot(to / d, l.direction) > l.cos_cutoff;
}

// Every point a light reaches on pieces turned, scaled and moved every way, by point lights and
// spots of every width, lies in the rectangle; a small light on a large piece keeps it small.
TEST(LightReach, HoldsEveryPointALightReaches) {
    std::mt19937 rng(7);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const float h = round % 2 ? 5.f : 0.5f;  // a plane's half size, a box's
        glm::mat4 model = glm::translate(glm::mat4(1), Vec3(uniform(-20, 20), uniform(-2, 2),
                                                            uniform(-20, 20)));
        model = glm::rotate(model, uniform(0, 6.28f), glm::normalize(Vec3(uniform(-0.3f, 0.3f), 1,
                                                                         uniform(-0.3f, 0.3f))));
        model = glm::scale(model, Vec3(uniform(1, 60), uniform(0.05f, 4), uniform(1, 60)) / h);
        std::vector<LightReach> lights;
        for (int i = 0; i < 1 + round % 3; ++i) {
            LightReach l;
            l.position = Vec3(uniform(-30, 30), uniform(-1, 4), uniform(-30, 30));
            l.range = uniform(2, 30);
            if (i % 2) {
                l.direction = glm::normalize(Vec3(uniform(-1, 1), uniform(-1, 0.2f), uniform(-1, 1)));
                l.cos_cutoff = std::cos(glm::radians(uniform(2, 89)));
            }
            lights.push_back(l);
        }
        const LocalRect r = light_reach(model, h, lights);
        constexpr int kSteps = 60;
        for (int i = 0; i <= kSteps; ++i)
            for (int j = 0; j <= kSteps; ++j)
                for (float y : {-h, 0.f, h}) {
                    const float x = -h + 2 * h * static_cast<float>(i) / kSteps;
                    const float z = -h + 2 * h * static_cast<float>(j) / kSteps;
                    const Vec3 world(model * glm::vec4(x, y, z, 1));
                    for (const LightReach& l : lights)
                        if (lit_by(l, world)) {
                            ASSERT_FALSE(r.empty());
                            ASSERT_TRUE(x >= r.x0 - 1e-4f && x <= r.x1 + 1e-4f && z >= r.z0 - 1e-4f &&
                                        z <= r.z1 + 1e-4f)
                                << "(" << x << ", " << z << ") outside [" << r.x0 << ", " << r.x1
                                << "] x [" << r.z0 << ", " << r.z1 << "]";
                        }
                }
    }

    // The ground: 9 km across, a 7 m light over it.
    const glm::mat4 ground = glm::scale(glm::mat4(1), Vec3(900, 1, 900));
    const LightReach siren{{10, 1.2f, 40}, {0, 0, 1}, 7, -2};
    const LocalRect r = light_reach(ground, 5, std::span(&siren, 1));
    EXPECT_NEAR((r.x1 - r.x0) * 900, 14, 1e-2f);
    EXPECT_NEAR((r.z0 + r.z1) / 2 * 900, 40, 1e-2f);
    // A light beside the piece, out of reach of it, leaves nothing.
    const LightReach far{{10000, 1, 0}, {0, 0, 1}, 7, -2};
    EXPECT_TRUE(light_reach(ground, 5, std::span(&far, 1)).empty());
}

// The cells round a lit patch cover the piece, the lit one is the patch, and none reaches past
// the piece's own sides: a patch that spans the piece one way (a spot on a wall, lit top to
// bottom) once grew its neighbours out of the wall's face, and their sides showed as a dark line.
TEST(LightReach, CellsRoundAPatchCoverThePieceAndStayInsideIt) {
    constexpr float h = 0.5f, m = 0.01f;
    const struct {
        const char* name;
        LocalRect patch;
        std::size_t cells;
    } cases[] = {
        {"inside", {-0.2f, 0.1f, -0.3f, 0.2f}, 9},
        {"across the whole z", {-0.1f, 0.2f, -h, h}, 3},
        {"in a corner", {-h, -0.2f, 0.3f, h}, 4},
        {"the whole piece", {-h, h, -h, h}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cells = cut_around_patch(c.patch, h, m, m);
        EXPECT_EQ(cells.size(), c.cells);
        int lit = 0;
        for (const PatchCell& cell : cells) {
            EXPECT_GE(cell.rect.x0, -h);
            EXPECT_LE(cell.rect.x1, h);
            EXPECT_GE(cell.rect.z0, -h);
            EXPECT_LE(cell.rect.z1, h);
            if (!cell.lit) continue;
            ++lit;
            EXPECT_EQ(cell.rect.x0, c.patch.x0);
            EXPECT_EQ(cell.rect.x1, c.patch.x1);
            EXPECT_EQ(cell.rect.z0, c.patch.z0);
            EXPECT_EQ(cell.rect.z1, c.patch.z1);
        }
        EXPECT_EQ(lit, 1);
        // Every point of the piece, the seams included, lies in a cell.
        for (float x = -h; x <= h; x += 0.05f)
            for (float z = -h; z <= h; z += 0.05f)
                EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const PatchCell& cell) {
                    return x >= cell.rect.x0 && x <= cell.rect.x1 && z >= cell.rect.z0 &&
                           z <= cell.rect.z1;
                })) << x << ", " << z;
    }
    // An unlit cell reaches under the lit one by the overlap, so no seam opens between them.
    const auto inside = cut_around_patch({-0.2f, 0.1f, -0.3f, 0.2f}, h, m, m);
    EXPECT_TRUE(std::any_of(inside.begin(), inside.end(), [&](const PatchCell& cell) {
        return !cell.lit && cell.rect.x1 == 0.1f + m;
    }));
}

}  // namespace
}  // namespace qv::window
