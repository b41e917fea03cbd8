#include <gtest/gtest.h>

#include "apps/window/camera_rig.h"

namespace qv::window {
namespace {

// The world leaves out what the camera cannot see: a shape wholly outside any side of the view
// is not drawn, one that reaches into it is, however little.
TEST(CameraView, SeesWhatReachesIntoTheViewAndNothingWhollyOutside) {
    CameraView v;
    v.position = {0, 2, 0};  // looking along +z
    v.fov = 60;
    v.near_clip = 0.3f;
    v.far_clip = 500;
    v.finish(16.f / 9);
    struct Case {
        const char* what;
        Vec3 centre;
        float radius;
        bool seen;
    };
    const Case cases[] = {
        {"ahead", {0, 2, 20}, 1, true},
        {"behind", {0, 2, -20}, 1, false},
        {"behind, but big enough to reach round", {0, 2, -3}, 4, true},
        {"far to the left", {-60, 2, 20}, 1, false},
        {"just over the left edge, reaching in", {-20.8f, 2, 20}, 1.5f, true},
        {"high above", {0, 60, 20}, 1, false},
        {"below the ground under the view", {0, -40, 20}, 1, false},
        {"beyond the far plane", {0, 2, 520}, 1, false},
        {"across the far plane", {0, 2, 500.5f}, 1, true},
    };
    for (const Case& c : cases) EXPECT_EQ(v.may_see(c.centre, c.radius), c.seen) << c.what;
}

}  // namespace
}  // namespace qv::window
