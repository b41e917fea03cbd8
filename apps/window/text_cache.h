#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <SDL2/SDL_ttf.h>

#include "apps/window/gl.h"
#include "apps/window/picture_atlas.h"
#include "apps/window/quad_batch.h"

namespace qv::window {

// Texts in the DejaVu fonts (SDL2_ttf), white on clear so a draw can tint them. Each glyph is
// rasterised once per font size and weight into the interface's picture atlas, and a text is laid
// out from those glyphs every time it is drawn: a text that changes (the coin counter, a
// countdown, a typewriter line) costs no new rasterising once its characters have been seen. A
// font size not used for a while (the window was resized) is let go with its glyphs.
class TextCache {
public:
    // One glyph of a laid-out text: its rectangle from the text's top left, y down, in pixels.
    struct Quad {
        float x = 0, y = 0, width = 0, height = 0;
        Vec2 uv0, uv1;  // its place in the texture: top left, bottom right
        GLuint texture = 0;
    };
    struct Line {
        float width = 0;
        std::size_t first = 0, end = 0;  // its quads
    };
    struct Layout {
        float width = 0, height = 0;  // of the widest line, and of all the lines
        std::vector<Quad> quads;
        std::vector<Line> lines;
    };

    TextCache();
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    bool ready() const { return !font_file_.empty(); }
    const PictureAtlas& atlas() const { return atlas_; }
    const std::string& font_file() const { return font_file_; }

    // `text` (UTF-8) in lines: its own line breaks, and with `wrap` > 0 broken between words
    // (inside a word longer than a line) so no line is wider than `wrap` pixels. Nothing for an
    // empty text or when no font was found.
    std::optional<Layout> layout(std::string_view text, int pixel_size, int wrap,
                                 bool bold = false);
    // The height of one line of text at that size.
    float line_height(int pixel_size, bool bold = false);
    // Draws `layout` with its top left at `top_left` (window pixels, y up, whole pixels keep the
    // glyphs crisp), each line placed across the text's width by `align` (0 left, 0.5 centred,
    // 1 right), tinted `c`.
    static void draw(QuadBatch& batch, const Layout& layout, Vec2 top_left, const Color& c,
                     float align = 0);
    void end_frame();

    // Glyphs rasterised since the start, every size counted.
    std::uint64_t glyphs_rasterised() const { return rasterised_; }

private:
    struct Glyph {
        int advance = 0;
        int min_x = 0, max_x = 0;          // the outline's extent from the pen
        int left = 0, top = 0;             // the picture's place from the pen and the line's top
        int width = 0, height = 0;         // the picture; 0 for a blank (a space)
        PictureAtlas::Slot slot;
    };
    struct Face {
        TTF_Font* font = nullptr;
        int height = 0, line_skip = 0;
        std::unordered_map<char32_t, Glyph> glyphs;
        std::uint64_t last_used = 0;
    };
    Face* face(int pixel_size, bool bold);
    const Glyph& glyph(Face& f, char32_t code);
    void drop(Face& f);

    std::string font_file_, bold_file_;
    std::map<std::pair<int, bool>, Face> faces_;
    PictureAtlas atlas_;
    std::uint64_t frame_ = 0;
    std::uint64_t rasterised_ = 0;
    std::u32string codes_;  // the text being laid out, reused
};

}  // namespace qv::window
