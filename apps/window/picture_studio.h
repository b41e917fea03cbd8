#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "apps/window/gl.h"
#include "engine/core/math.h"

namespace qv {
class Runtime;
}

namespace qv::window {

class SceneRenderer;

// Pictures the window renders from the content itself: a sprite whose image is
// "pictures/NAME" shows the prefab prefabs/pictures/NAME.json (the mode's car on its road, say)
// seen through the Camera it holds and lit by its own lights, so the picture stays a hand-edited
// JSON file like the rest and shows whatever the car and road prefabs look like now. Each is
// rendered once, when the interface first shows it, into a texture of its own (at twice its
// size and mipmapped, so it stays smooth wherever it is shown smaller), and again after the
// content is reloaded.
class PictureStudio {
public:
    static constexpr std::string_view kPrefix = "pictures/";

    struct Picture {
        GLuint texture = 0;  // 0: its prefab did not load, drawn as the plain rectangle
        int width = 0, height = 0;
    };

    // The texture's size: a mode tile's proportions (300 x 220), twice a phone's canvas scale.
    static constexpr int kWidth = 1024, kHeight = 752;
    // The garage's item tiles ("pictures/items/NAME", a tile of about 150 x 110) are many and
    // small: the same proportions at a quarter of the size, a sixteenth of the memory.
    static constexpr std::string_view kItemPrefix = "pictures/items/";
    static constexpr int kItemWidth = kWidth / 4, kItemHeight = kHeight / 4;
    // The size `image` is rendered at, with no texture yet.
    static Picture size_for(std::string_view image);

    PictureStudio();
    ~PictureStudio();
    PictureStudio(const PictureStudio&) = delete;
    PictureStudio& operator=(const PictureStudio&) = delete;

    static bool names_picture(std::string_view image) { return image.starts_with(kPrefix); }
    // The texture coordinates (top left, bottom right, as QuadBatch::image takes them) that
    // fill a rectangle of `size` with the middle of a picture without stretching it: the
    // picture's sides that do not fit are cut off evenly. The texture's first row is the
    // picture's bottom, as a framebuffer holds it.
    static void cover(Vec2 size, Vec2& uv0, Vec2& uv1);

    // Renders `image` if it has not been tried yet; between frames or before the interface's
    // batch begins, since it draws into a framebuffer of its own. `window` is the viewport to
    // give back. A prefab that does not load is reported once in the game's log.
    void prepare(Runtime& rt, const std::string& image, Vec2 window);
    // The rendered picture, or null when it has not been prepared or did not load.
    const Picture* find(const std::string& image) const;
    // Drops every picture, so each is rendered again from the files when next shown.
    void forget();
    std::size_t rendered() const;

private:
    GLuint render(Runtime& rt, const std::string& image, int width, int height);

    std::unique_ptr<SceneRenderer> renderer_;  // made with the first picture
    std::map<std::string, Picture, std::less<>> pictures_;
};

}  // namespace qv::window
