#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include <SDL2/SDL_ttf.h>

#include "apps/window/gl.h"
#include "apps/window/picture_atlas.h"

namespace qv::window {

// Texts rendered with SDL2_ttf (DejaVu fonts), white on clear so a draw can tint them, into the
// interface's picture atlas. A picture not asked for in a while is let go: typewriter texts and
// timers make many.
class TextCache {
public:
    struct Picture {
        GLuint texture = 0;
        Vec2 uv0, uv1;  // where it is in the texture: top left, bottom right
        int width = 0;
        int height = 0;
        PictureAtlas::Slot slot;
    };

    TextCache();
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    bool ready() const { return !font_file_.empty(); }
    const PictureAtlas& atlas() const { return atlas_; }
    const std::string& font_file() const { return font_file_; }
    // Nothing for an empty text or when no font was found. `wrap` > 0 wraps lines at that width.
    const Picture* get(const std::string& text, int pixel_size, int wrap, bool bold = false);
    void end_frame();

private:
    using Key = std::tuple<std::string, int, int, bool>;
    struct Entry {
        Picture picture;
        std::uint64_t last_used = 0;
    };
    TTF_Font* font(int size, bool bold);

    std::string font_file_, bold_file_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    PictureAtlas atlas_;
    std::map<Key, Entry> entries_;
    std::uint64_t frame_ = 0;
};

}  // namespace qv::window
