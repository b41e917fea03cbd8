#pragma once

#include <cstdint>
#include <vector>

#include "apps/window/gl.h"
#include "engine/core/math.h"

namespace qv::window {

// The interface's pictures (rendered texts now; icons or a second font can go in the same way)
// packed into a few shared textures, so the whole interface draws with one texture and a few
// draw calls instead of a texture switch and a draw per text.
//
// Pages are packed in shelves and never repacked: a picture let go leaves its space, and a page
// is dropped once nothing on it is used and another page is being filled.
class PictureAtlas {
public:
    struct Slot {
        GLuint texture = 0;
        Vec2 uv0, uv1;  // the picture's top left and bottom right
        int page = -1;
    };

    PictureAtlas() = default;
    ~PictureAtlas();
    PictureAtlas(const PictureAtlas&) = delete;
    PictureAtlas& operator=(const PictureAtlas&) = delete;

    // Copies a picture of `width` x `height` RGBA pixels, rows `pitch` bytes apart, top row
    // first. A picture larger than a page gets a page of its own.
    Slot add(int width, int height, const void* rgba, int pitch);
    void release(const Slot& slot);
    // Drops the pages nothing is on any more (not the one being filled).
    void collect();
    std::size_t pages() const;

    static constexpr int kPageWidth = 1024, kPageHeight = 512;

private:
    struct Page {
        GLuint texture = 0;
        int width = 0, height = 0;
        int shelf_y = 0, shelf_height = 0, x = 0;  // the shelf being filled
        int live = 0;
    };
    int open_page(int width, int height);
    bool place(Page& p, int w, int h, int& x, int& y);

    std::vector<Page> pages_;  // a dropped page keeps its place with no texture
    int current_ = -1;
};

}  // namespace qv::window
