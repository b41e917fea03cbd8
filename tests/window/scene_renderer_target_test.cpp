/*
 * Checks how the scale of the drawn world is picked from frame size and quality, how it becomes a
 * size in pixels, and how a setting is read from text or JSON. A fixed scale overrides the
 * automatic choice, and an empty one means auto.
 */
#include "apps/window/scene_renderer_target.h"

#include <gtest/gtest.h>

namespace qv::window {
namespace {

TEST(RenderScale, PickedFromTheFrameSizeAndQualityUnlessFixed) {
    struct Case {
        Vec2 frame;
        int quality;
        std::optional<float> fixed;
        float scale;
    };
    // The scale applies to both sides, so pixels go with its square: 921600 / 2527200 = 0.365,
    // whose root is 0.604. Medium takes sqrt(0.75 * 0.365) = 0.523; Low would give 0.427 and is
    // raised to 0.5.
    const float phone = std::sqrt(1280.f * 720.f / (2340.f * 1080.f));
    const Case cases[] = {
        {{1280, 720}, 2, {}, 1},            // the budget itself
        {{800, 600}, 2, {}, 1},             // a smaller window is never drawn larger
        {{2340, 1080}, 2, {}, phone},       // a phone: about 0.6
        {{2340, 1080}, 1, {}, 0.523f},      // Medium: three quarters of the pixels
        {{2340, 1080}, 0, {}, 0.5f},        // Low: half, held at the floor
        {{3840, 2160}, 2, {}, 0.5f},        // never below half
        {{1280, 720}, 0, {}, 0.7071f},
        {{2340, 1080}, 2, 0.8f, 0.8f},      // fixed: whatever the frame and quality
        {{640, 360}, 0, 1.f, 1.f},
        {{0, 0}, 2, {}, 1},
    };
    for (const Case& c : cases) {
        const RenderScale s{c.fixed};
        EXPECT_NEAR(s.for_frame(c.frame, c.quality), c.scale, 1e-3f)
            << c.frame.x << "x" << c.frame.y << " at quality " << c.quality;
    }
    const Vec2 world = RenderScale::target_size({2340, 1080}, phone);
    // 2340 * 0.6039 = 1413.1 and 1080 * 0.6039 = 652.2, brought to whole pixels.
    EXPECT_EQ(world.x, 1413);
    EXPECT_EQ(world.y, 652);
    EXPECT_EQ(RenderScale::target_size({1, 1}, 0.5f).x, 1);  // at least a pixel
}

TEST(RenderScale, ReadsANumberOrAutoAndRefusesAnythingElse) {
    std::string err;
    EXPECT_EQ(RenderScale::parse("0.75", err)->fixed, 0.75f);
    EXPECT_EQ(RenderScale::parse("1", err)->fixed, 1.f);
    // Auto is a successful parse with no fixed scale inside; a refusal returns no RenderScale at
    // all.
    EXPECT_FALSE(RenderScale::parse("auto", err)->fixed);
    EXPECT_EQ(RenderScale::from_json(0.5, err)->fixed, 0.5f);
    EXPECT_FALSE(RenderScale::from_json("auto", err)->fixed);
    // Values just outside both ends, trailing text, the wrong case, and nan, which compares false
    // with either bound.
    for (const char* bad : {"0.49", "1.01", "-1", "half", "", "0.7x", "nan", "Auto"}) {
        // Cleared so that the message of the case before cannot satisfy this one.
        err.clear();
        EXPECT_FALSE(RenderScale::parse(bad, err)) << bad;
        EXPECT_NE(err.find("from 0.5 to 1, or auto, not '" + std::string(bad) + "'"),
                  std::string::npos)
            << err;
    }
    // A JSON true must be refused by its type, because the library would convert it to the number
    // 1, which is in range.
    for (const nlohmann::json& bad :
         {nlohmann::json(2), nlohmann::json(true), nlohmann::json("big"), nlohmann::json::array()}) {
        err.clear();
        EXPECT_FALSE(RenderScale::from_json(bad, err)) << bad;
        EXPECT_NE(err.find("from 0.5 to 1, or auto"), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace qv::window
