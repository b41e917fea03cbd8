/*
 * Turns UTF-8 text into positioned glyph quads and hands them to a quad batch. A text is decoded
 * to code points, broken into lines and laid out from glyphs cached per font size and weight; a
 * glyph its face lacks is rasterised on the spot and put in the shared atlas. Laying out draws
 * nothing, so a caller can place the result by its size first. Asking for a face stamps it with
 * the frame counter, which the end-of-frame step moves on before it lets go of faces unused for
 * too long.
 */
#include "apps/window/text_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace qv::window {

namespace {

// Gives the path in the first directory that holds `file`, QV_FONT_DIR before the system ones, or
// an empty string, which ready() reads as no font. With the error_code, a directory that cannot be
// looked into is passed over instead of throwing.
std::string find_font(const char* file) {
    std::vector<std::filesystem::path> dirs;
    if (const char* d = std::getenv("QV_FONT_DIR")) dirs.emplace_back(d);
    dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
    dirs.emplace_back("/usr/share/fonts/dejavu");
    dirs.emplace_back("/usr/local/share/fonts");
    for (auto& d : dirs) {
        std::error_code ec;
        if (std::filesystem::exists(d / file, ec)) return (d / file).string();
    }
    return {};
}

// About ten seconds of frames: long enough that a panel opened now and then keeps its glyphs,
// short enough that the sizes of a window size left behind go soon.
constexpr std::uint64_t kKeepFrames = 600;
constexpr char32_t kReplacement = 0xFFFD;

// UTF-8 to code points; a byte that starts no valid sequence becomes U+FFFD. Tabs are spaces;
// other control characters but the line break are dropped.
void decode(std::string_view s, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // How many continuation bytes should follow. Stray continuation bytes and 0xF8 upwards
        // also come out as 3 here, and the test for `ok` turns them down.
        const std::size_t extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : 3;
        char32_t c = b < 0x80 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = (b < 0x80 || (b >> 6) == 0x3) && (b >> 3) != 0x1F && i + extra < s.size();
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and then
        // 0x20AC, the euro sign.
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(s[i + k]);
            ok = (n & 0xC0) == 0x80;
            c = (c << 6) | (n & 0x3F);
        }
        if (!ok) {
            out.push_back(kReplacement);
            // Only one byte is skipped, so what follows a broken sequence is read afresh: E2 then
            // 'A' gives U+FFFD and 'A'.
            ++i;
            continue;
        }
        i += extra + 1;
        if (c == U'\t') c = U' ';
        if (c < 0x20 && c != U'\n') continue;
        out.push_back(c);
    }
}

}  // namespace

TextCache::TextCache() {
    // If SDL_ttf cannot start, the font paths stay empty, so ready() is false and layout() gives
    // nothing.
    if (!TTF_WasInit() && TTF_Init() != 0) return;
    font_file_ = find_font("DejaVuSans.ttf");
    bold_file_ = find_font("DejaVuSans-Bold.ttf");
    if (bold_file_.empty()) bold_file_ = font_file_;
}

TextCache::~TextCache() {
    // Fonts have to be closed while SDL_ttf is still running, so the faces go before TTF_Quit.
    for (auto& [key, f] : faces_) drop(f);
    faces_.clear();
    if (TTF_WasInit()) TTF_Quit();
}

// Returns the face's atlas slots and closes its font, but leaves the map entry to the caller.
// Blank glyphs never took a slot, hence the width test.
void TextCache::drop(Face& f) {
    for (auto& [code, g] : f.glyphs)
        if (g.width > 0) atlas_.release(g.slot);
    f.glyphs.clear();
    if (f.font) TTF_CloseFont(f.font);
    f.font = nullptr;
}

// Finds or opens the face of a size and weight. A font that fails to open keeps its entry with a
// null font, so the file is not tried again on every call, only after the entry has aged out.
TextCache::Face* TextCache::face(int pixel_size, bool bold) {
    auto [it, fresh] = faces_.try_emplace({pixel_size, bold});
    Face& f = it->second;
    if (fresh) {
        f.font = TTF_OpenFont((bold ? bold_file_ : font_file_).c_str(), pixel_size);
        if (f.font) {
            f.height = TTF_FontHeight(f.font);
            f.line_skip = std::max(1, TTF_FontLineSkip(f.font));
        }
    }
    f.last_used = frame_;
    return f.font ? &f : nullptr;
}

// Fills a glyph's entry on its first use. After a failure the entry stays with width 0: it draws
// nothing and is not tried again. The reference outlasts later insertions, since unordered_map
// does not move its elements when it grows.
const TextCache::Glyph& TextCache::glyph(Face& f, char32_t code) {
    auto [it, fresh] = f.glyphs.try_emplace(code);
    Glyph& g = it->second;
    if (!fresh) return g;
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
    if (TTF_GlyphMetrics32(f.font, code, &min_x, &max_x, &min_y, &max_y, &advance) != 0)
        return g;
    g.advance = advance;
    g.min_x = min_x;
    g.max_x = max_x;
    if (code == U' ' || max_x <= min_x) return g;
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(f.font, code, SDL_Color{255, 255, 255, 255});
    if (!rendered) return g;
    ++rasterised_;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!s) return g;
    SDL_LockSurface(s);
    // Rows are `pitch` bytes apart, which may be more than the width needs; in ARGB8888 the alpha
    // is the top byte of the 32-bit pixel.
    auto alpha = [&](int x, int y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
        return static_cast<std::uint8_t>(reinterpret_cast<const std::uint32_t*>(row)[x] >> 24);
    };
    // Only the inked part goes into the atlas: a glyph's picture is the whole line's height.
    int left = s->w, right = -1, top = s->h, bottom = -1;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (alpha(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // `right` is still -1 when no pixel has ink; the glyph then keeps width 0 and takes no slot.
    if (right >= left) {
        g.width = right - left + 1;
        g.height = bottom - top + 1;
        // White everywhere with the coverage in alpha alone, so the tint given at drawing sets the
        // colour.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(g.width) * g.height * 4, 255);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                rgba[(static_cast<std::size_t>(y) * g.width + x) * 4 + 3] =
                    alpha(left + x, top + y);
        // SDL_ttf puts the pen where a glyph reaching left of it still fits in its picture.
        g.left = left - std::max(0, -min_x);
        g.top = top;
        g.slot = atlas_.add(g.width, g.height, rgba.data(), g.width * 4);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return g;
}

float TextCache::line_height(int pixel_size, bool bold) {
    if (!ready()) return 0;
    Face* f = face(std::clamp(pixel_size, 4, 256), bold);
    return f ? static_cast<float>(f->height) : 0.f;
}

std::optional<TextCache::Layout> TextCache::layout(std::string_view text, int pixel_size, int wrap,
                                                    bool bold) {
    if (text.empty() || !ready()) return std::nullopt;
    Face* f = face(std::clamp(pixel_size, 4, 256), bold);
    if (!f) return std::nullopt;
    wrap = std::max(0, wrap);
    decode(text, codes_);
    Layout out;

    // Places codes_[begin, end) as the next line, as SDL_ttf draws a line: from the pen, moved
    // right by as much as the first glyph reaches left of it.
    auto place = [&](std::size_t begin, std::size_t end) {
        Line line;
        line.first = out.quads.size();
        const float top = static_cast<float>(out.lines.size()) * static_cast<float>(f->line_skip);
        int lead = 0, pen = 0, reach = 0;
        // With min_x -2 and ink from the picture's left edge, the glyph's left is -2 and `lead` 2,
        // so its quad starts at 0.
        if (begin < end) lead = std::max(0, -glyph(*f, codes_[begin]).min_x);
        for (std::size_t k = begin; k < end; ++k) {
            const Glyph& g = glyph(*f, codes_[k]);
            if (g.width > 0) {
                Quad q;
                q.x = static_cast<float>(lead + pen + g.left);
                q.y = top + static_cast<float>(g.top);
                q.width = static_cast<float>(g.width);
                q.height = static_cast<float>(g.height);
                q.uv0 = g.slot.uv0;
                q.uv1 = g.slot.uv1;
                q.texture = g.slot.texture;
                out.quads.push_back(q);
            }
            // Ink may stick out past the advance, so the width takes whichever reaches further.
            reach = std::max(reach, pen + std::max(g.advance, g.max_x));
            pen += g.advance;
        }
        line.width = static_cast<float>(lead + std::max(pen, reach));
        line.end = out.quads.size();
        out.width = std::max(out.width, line.width);
        out.lines.push_back(line);
    };

    // A paragraph in lines no wider than `wrap`: broken before the word that would overflow
    // (the spaces there dropped), or inside a word longer than a whole line.
    auto paragraph = [&](std::size_t begin, std::size_t end) {
        std::size_t start = begin;
        // The body runs at least once, so an empty paragraph still places a line and blank lines
        // keep their height.
        do {
            if (wrap == 0) {
                place(start, end);
                return;
            }
            // `cut` is where this line would end and `word` where the next would start; `pending`
            // is the first space of the latest gap and becomes `cut` only once a word follows it.
            std::size_t cut = std::string::npos, word = start, pending = std::string::npos;
            std::size_t next = end;
            int pen = 0;
            for (std::size_t k = start; k < end; ++k) {
                const char32_t c = codes_[k];
                const Glyph& g = glyph(*f, c);
                if (c == U' ') {
                    if (k > start && codes_[k - 1] != U' ') pending = k;
                    pen += g.advance;
                    continue;
                }
                if (k > start && codes_[k - 1] == U' ' && pending != std::string::npos) {
                    cut = pending;
                    word = k;
                }
                // The first code of a line is taken even if it is wider than `wrap`, so `start`
                // moves on in every pass. With advances of 10 and a wrap of 35, "aa bb" meets its
                // first b at pen 30; 40 is too wide, so "aa" is placed and the next line starts at
                // that b.
                if (k > start && pen + std::max(g.advance, g.max_x) > wrap) {
                    const bool after_a_word = cut != std::string::npos;
                    place(start, after_a_word ? cut : k);
                    next = after_a_word ? word : k;
                    break;
                }
                pen += g.advance;
            }
            // A break leaves `next` below `end`, so equality means that the rest fitted.
            if (next == end) place(start, end);
            start = next;
        } while (start < end);
    };

    for (std::size_t i = 0;;) {
        // Without a further break find() gives npos, which min() turns into the end. A text that
        // ends in a break gets an empty last line.
        const std::size_t end = std::min(codes_.find(U'\n', i), codes_.size());
        paragraph(i, end);
        if (end >= codes_.size()) break;
        i = end + 1;
    }
    const auto n = static_cast<float>(out.lines.size());
    // The last line counts with the font's height, not the skip: three lines of skip 20 and height
    // 18 are 58 high.
    out.height = (n - 1) * static_cast<float>(f->line_skip) + static_cast<float>(f->height);
    return out;
}

void TextCache::draw(QuadBatch& batch, const Layout& layout, Vec2 top_left, const Color& c,
                     float align) {
    for (const Line& line : layout.lines) {
        const float dx = std::round((layout.width - line.width) * align);
        for (std::size_t i = line.first; i < line.end; ++i) {
            const Quad& q = layout.quads[i];
            const float x = top_left.x + dx + q.x, top = top_left.y - q.y;
            batch.image({{x, top - q.height}, {x + q.width, top}}, q.texture, c, q.uv0, q.uv1);
        }
    }
}

void TextCache::end_frame() {
    ++frame_;
    for (auto it = faces_.begin(); it != faces_.end();) {
        // A face last used at frame 100 goes when the counter reaches 701.
        if (frame_ - it->second.last_used > kKeepFrames) {
            drop(it->second);
            it = faces_.erase(it);
        } else {
            ++it;
        }
    }
    atlas_.collect();
}

}  // namespace qv::window
