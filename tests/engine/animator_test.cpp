/*
 * Pins down the frame on which animation time takes effect, for events inside a clip and for the
 * clip's end. The event test loads a small scene whose clip activates a second object and counts
 * frames until that shows, while the other builds its clip in code and plays it by name.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/render/animator.h"
#include "engine/scene/runtime.h"
#include "tests/engine/engine_test_support.h"
#include "engine/scene/runtime_options.h"

namespace qv {
namespace {

struct EventCase {
    float time;          // of the animation event, as authored (a float)
    std::int64_t frame;  // the frame, at 1/60 s, on which it fires
    // GoogleTest finds this by argument-dependent lookup and names a failing case as, say, "1.5
    // s".
    friend void PrintTo(const EventCase& c, std::ostream* os) { *os << c.time << " s"; }
};

class AnimationEventTest : public ::testing::TestWithParam<EventCase> {};

// Events keep the clock's rule: a time is reached on the first frame that gets there, although
// neither the authored time nor a sum of 1/60 steps is exact.
TEST_P(AnimationEventTest, FiresOnTheFrameItsTimeIsReached) {
    engine_test::TempDir data;
    Runtime rt({.data_dir = data.path()});
    auto scene = rt.loader().load_json({{"objects",
                                         {{{"name", "Clock"},
                                           {"components",
                                            {{{"type", "Animator"},
                                              {"clips",
                                               {{{"name", "Run"},
                                                 {"length", 20},
                                                 {"autoPlay", true},
                                                 {"events",
                                                  {{{"time", GetParam().time},
                                                    {"target", "Flag"},
                                                    {"component", "GameObject"},
                                                    {"op", "SetActive"},
                                                    {"arg", true}}}}}}}}}}},
                                          {{"name", "Flag"}, {"active", false}}}}},
                                       "test", "Test");
    rt.enter_scene(std::move(scene));
    // Flag starts inactive, and its turning active is how the test sees that the event fired.
    Object* flag = rt.find_object("Flag");
    std::int64_t fired = -1;
    // 1300 frames are about 21.7 s, past the 20 s clip, so an event that never fires leaves fired
    // at -1 and fails the comparison.
    for (int i = 0; i < 1300 && fired < 0; ++i) {
        rt.frame(1.0 / 60);
        if (flag->active_self()) fired = rt.clock().frame();
    }
    EXPECT_EQ(fired, GetParam().frame);
}

// 0.1f is slightly more than 0.1, so a bare comparison with 6/60 would fire on frame 7 instead of
// 6. 0.01f falls inside the first step and fires on frame 1.
INSTANTIATE_TEST_SUITE_P(Times, AnimationEventTest,
                         ::testing::Values(EventCase{0.1f, 6}, EventCase{1.f, 60},
                                           EventCase{1.5f, 90}, EventCase{1.7f, 102},
                                           EventCase{10.1f, 606}, EventCase{0.01f, 1}));

TEST(AnimatorTest, AClipEndsOnTheFrameItsLengthIsReached) {
    engine_test::TempDir data;
    Runtime rt({.data_dir = data.path()});
    auto& animator = rt.create_object("A").add_component<Animator>();
    animator.clips.push_back({.name = "Once", .length = 2});
    animator.play("Once");
    // A length of 2 s is 120 frames: the clip must still play after 119, and the next frame ends
    // it, leaving playing() empty.
    rt.run_frames(119);
    EXPECT_EQ(animator.playing(), "Once");
    rt.run_frames(1);
    EXPECT_EQ(animator.playing(), "");
}

}  // namespace
}  // namespace qv
