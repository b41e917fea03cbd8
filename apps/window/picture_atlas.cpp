/*
 * Packs many small RGBA pictures into a few GL textures. add() finds room on the page being
 * filled, or opens another, then uploads the picture and returns its texture and coordinates.
 * release() lowers that page's count of pictures in use, and collect() deletes pages whose count
 * has run out. Slots name pages by index, so a dropped page's entry stays in the list.
 */
#include "apps/window/picture_atlas.h"

#include <algorithm>

#include "apps/window/gl_state.h"

namespace qv::window {

namespace {
constexpr int kPadding = 1;  // clear texels between pictures, so filtering takes nothing across
}  // namespace

PictureAtlas::~PictureAtlas() {
    for (auto& p : pages_)
        if (p.texture) {
            GlState::get().forget_texture(p.texture);
            glDeleteTextures(1, &p.texture);
        }
}

int PictureAtlas::open_page(int width, int height) {
    Page p;
    p.width = width;
    p.height = height;
    glGenTextures(1, &p.texture);
    GlState::get().bind_texture(p.texture);
    // Cleared, so the padding round each picture is clear.
    const std::vector<std::uint8_t> clear(static_cast<std::size_t>(width) * height * 4, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 clear.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    pages_.push_back(p);
    return static_cast<int>(pages_.size()) - 1;
}

// Shelves fill from left to right, each as high as its tallest picture. With two pictures 601 wide
// on a page of 1024, the second would end at 1202, so it starts a new shelf under the first. A
// failed call may already have moved the page to a new shelf; add() then goes on to another page.
bool PictureAtlas::place(Page& p, int w, int h, int& x, int& y) {
    if (p.x + w > p.width) {  // a new shelf under the one being filled
        p.shelf_y += p.shelf_height;
        p.shelf_height = 0;
        p.x = 0;
    }
    if (p.x + w > p.width || p.shelf_y + h > p.height) return false;
    x = p.x;
    y = p.shelf_y;
    p.x += w;
    p.shelf_height = std::max(p.shelf_height, h);
    return true;
}

PictureAtlas::Slot PictureAtlas::add(int width, int height, const void* rgba, int pitch) {
    Slot s;
    if (width <= 0 || height <= 0) return s;
    // The padding counts towards the limit: a picture 1024 wide needs 1025 and gets its own page.
    const int w = width + kPadding, h = height + kPadding;
    int page = -1, x = 0, y = 0;
    if (w > kPageWidth || h > kPageHeight) {
        page = open_page(w, h);
    } else {
        if (current_ < 0 || !place(pages_[static_cast<std::size_t>(current_)], w, h, x, y)) {
            current_ = open_page(kPageWidth, kPageHeight);
            // This fits, since the page is empty and the size was checked above.
            place(pages_[static_cast<std::size_t>(current_)], w, h, x, y);
        }
        page = current_;
    }
    // Looked up after open_page(), whose push_back can move the pages.
    Page& p = pages_[static_cast<std::size_t>(page)];
    GlState::get().bind_texture(p.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts the row length in pixels of 4 bytes, so `pitch` must be a multiple of 4. It is
    // reset below, or later uploads would use this stride.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    ++p.live;
    s.texture = p.texture;
    s.page = page;
    const float pw = static_cast<float>(p.width), ph = static_cast<float>(p.height);
    s.uv0 = {static_cast<float>(x) / pw, static_cast<float>(y) / ph};
    s.uv1 = {static_cast<float>(x + width) / pw, static_cast<float>(y + height) / ph};
    return s;
}

void PictureAtlas::release(const Slot& slot) {
    if (slot.page < 0 || slot.page >= static_cast<int>(pages_.size())) return;
    --pages_[static_cast<std::size_t>(slot.page)].live;
}

void PictureAtlas::collect() {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        Page& p = pages_[i];
        // A page made for one oversized picture is never current_, so it can go once that picture
        // is released.
        if (!p.texture || p.live > 0 || static_cast<int>(i) == current_) continue;
        GlState::get().forget_texture(p.texture);
        glDeleteTextures(1, &p.texture);
        p = Page{};
    }
}

std::size_t PictureAtlas::pages() const {
    return static_cast<std::size_t>(
        std::count_if(pages_.begin(), pages_.end(), [](const Page& p) { return p.texture != 0; }));
}

}  // namespace qv::window
