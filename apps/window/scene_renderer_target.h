#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "apps/window/gl.h"
#include "apps/window/shaders.h"
#include "engine/core/math.h"

namespace qv::window {

// How large the world is drawn, as a share of the window's width and height (0.5 to 1). The
// world's pixels are what a software rasteriser or a phone's small GPU pays for; the interface
// is drawn over it at the window's own size, so its text stays sharp. Fixed, or picked from the
// frame size: as large as keeps the world within the pixels of a 1280 x 720 frame at the
// engine's "High" quality level, three quarters of that at "Medium", half at "Low".
struct RenderScale {
    static constexpr float kMin = 0.5f, kMax = 1.f;
    static constexpr float kPixelBudget = 1280.f * 720.f;

    std::optional<float> fixed;  // none: picked from the frame size

    // "0.75" or "auto"; nothing and `err` set on anything else.
    static std::optional<RenderScale> parse(std::string_view text, std::string& err);
    // The settings' value: a number or "auto"; nothing and `err` set on anything else.
    static std::optional<RenderScale> from_json(const nlohmann::json& value, std::string& err);
    // The scale for a frame of `frame` pixels at the engine's quality level (0 Low, 1 Medium,
    // 2 High and above).
    float for_frame(Vec2 frame, int quality_level) const;
    // The world's size for that scale: at least a pixel each way.
    static Vec2 target_size(Vec2 frame, float scale);
};

// The offscreen picture the world is drawn into (colour and depth) when it is drawn smaller than
// the window, scaled up over the window afterwards by drawing it as a texture. At the window's
// own size the world is drawn straight into the window: a software rasteriser finishes the
// picture before it can be read (the main thread waits), and the extra pass over every pixel
// would cost more than it saves. The window's depth buffer is then only touched in that case.
class SceneTarget {
public:
    SceneTarget();
    ~SceneTarget();
    SceneTarget(const SceneTarget&) = delete;
    SceneTarget& operator=(const SceneTarget&) = delete;

    // Binds a target of `size` pixels to draw into, made again when the size changed.
    void begin(Vec2 size);
    // Scales the picture up over the window's `window` pixels, filtered, and leaves the window
    // bound with its whole area as the viewport.
    void present(Vec2 window);
    // Lets the picture go and binds the window, all of it the viewport, to draw into instead.
    void draw_to_window(Vec2 window);
    Vec2 size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }

private:
    void release();

    ShaderProgram program_;
    GLuint vao_ = 0;
    GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace qv::window
