/*
 * Draws named pictures as glyphs of an icon font, tinted and stacked in one or two layers. draw
 * looks the name up in a fixed table and passes its layers to one, which fetches a white glyph
 * texture from glyph and adds it to the batch; glyph keeps textures by code and pixel size, and
 * fonts by size. render_rgb composes the same layers on the CPU, without GL or the caches, and
 * returns bytes. Textures are deleted in the destructor, so the GL context must still be current
 * then.
 */
#include "apps/window/icon_font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>

namespace qv::window {

namespace {

// Font Awesome 4.7 code points.
constexpr std::uint32_t kCircle = 0xf111, kStar = 0xf005, kLock = 0xf023, kVideo = 0xf03d,
                        kCheck = 0xf00c, kCalendar = 0xf073, kBullhorn = 0xf0a1, kArrow = 0xf061,
                        kShield = 0xf132, kPlay = 0xf04b, kCog = 0xf013, kCar = 0xf1b9,
                        kWrench = 0xf0ad, kRoad = 0xf018, kRocket = 0xf135, kTree = 0xf1bb,
                        kTrophy = 0xf091, kGift = 0xf06b, kBrush = 0xf1fc, kWheel = 0xf1cd,
                        kPlate = 0xf2c2, kPause = 0xf04c, kHome = 0xf015, kRedo = 0xf01e,
                        kFlag = 0xf11e, kTachometer = 0xf0e4, kUsd = 0xf155,
                        kArrowUp = 0xf062, kCamera = 0xf030;

// One glyph of a picture. Layers share a centre, and later ones are drawn over earlier ones.
struct Layer {
    std::uint32_t code;
    float fraction;  // of the picture's box
    Color tint;      // multiplied with the draw's colour; white keeps it
};

// Only the first count layers are meant to be read; in a picture of one, the second is all zeros.
struct Picture {
    std::string_view name;
    std::array<Layer, 2> layers;
    int count;
};

constexpr Color kWhite{1, 1, 1, 1};
// Marks laid over a disc or shield. As tints they multiply with the draw's colour, so a dimmed
// picture dims its mark too.
constexpr Color kCoinFace{0.55f, 0.36f, 0.02f, 1};
constexpr Color kBadgeStar{1, 0.86f, 0.25f, 1};

// Every picture the content may name, with the icon (or two: a coin is a disc with a mark on it)
// that draws it.
constexpr Picture kPictures[] = {
    {"coin", {{{kCircle, 1, kWhite}, {kUsd, 0.62f, kCoinFace}}}, 2},
    {"coins", {{{kCircle, 1, kWhite}, {kUsd, 0.62f, kCoinFace}}}, 2},
    {"lock", {{{kLock, 1, kWhite}}}, 1},
    {"star", {{{kStar, 1, kWhite}}}, 1},
    {"video", {{{kVideo, 1, kWhite}}}, 1},
    {"check", {{{kCheck, 1, kWhite}}}, 1},
    {"calendar", {{{kCalendar, 1, kWhite}}}, 1},
    {"siren", {{{kBullhorn, 1, kWhite}}}, 1},
    {"arrow", {{{kArrow, 1, kWhite}}}, 1},
    {"quorvane_logo", {{{kShield, 1, kWhite}, {kStar, 0.5f, kBadgeStar}}}, 2},
    {"badge", {{{kShield, 1, kWhite}, {kStar, 0.5f, kBadgeStar}}}, 2},
    {"play", {{{kPlay, 1, kWhite}}}, 1},
    {"settings", {{{kCog, 1, kWhite}}}, 1},
    {"garage", {{{kWrench, 1, kWhite}}}, 1},
    {"car", {{{kCar, 1, kWhite}}}, 1},
    {"road", {{{kRoad, 1, kWhite}}}, 1},
    {"country", {{{kTree, 1, kWhite}}}, 1},
    {"stunt", {{{kRocket, 1, kWhite}}}, 1},
    {"trophy", {{{kTrophy, 1, kWhite}}}, 1},
    {"gift", {{{kGift, 1, kWhite}}}, 1},
    {"livery", {{{kBrush, 1, kWhite}}}, 1},
    {"brazil_skin", {{{kBrush, 1, kWhite}}}, 1},
    {"rim", {{{kWheel, 1, kWhite}}}, 1},
    {"number_plate", {{{kPlate, 1, kWhite}}}, 1},
    {"pause", {{{kPause, 1, kWhite}}}, 1},
    {"home", {{{kHome, 1, kWhite}}}, 1},
    {"restart", {{{kRedo, 1, kWhite}}}, 1},
    {"lift", {{{kArrowUp, 1, kWhite}}}, 1},
    {"camera", {{{kCamera, 1, kWhite}}}, 1},
    {"flag", {{{kFlag, 1, kWhite}}}, 1},
    {"speedometer", {{{kTachometer, 1, kWhite}}}, 1},
};

// Matches the whole name, case included, and gives null for an unknown one. The result points into
// the constant table, so it never goes stale.
const Picture* find(std::string_view name) {
    // The calendar's coin days are "coins_100", "coins_200"...
    if (name.starts_with("coins_")) name = "coins";
    for (const auto& p : kPictures)
        if (p.name == name) return &p;
    return nullptr;
}

// Gives the first match in the order listed, or an empty string when no directory has the file.
std::string find_font() {
    for (const char* dir : {"/usr/share/fonts/truetype/font-awesome",
                            "/usr/share/fonts-font-awesome/fonts", "/usr/local/share/fonts"}) {
        const auto f = std::filesystem::path(dir) / "fontawesome-webfont.ttf";
        // With an error code, a directory that cannot be read counts as a miss instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::exists(f, ec)) return f.string();
    }
    return {};
}

Color times(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

IconFont::IconFont() {
    // When SDL_ttf cannot start, the font path stays empty.
    if (!TTF_WasInit() && TTF_Init() != 0) return;
    font_file_ = find_font();
}

IconFont::~IconFont() {
    for (auto& [key, g] : glyphs_) {
        // GL may hand a deleted name out again, and a remembered binding would then make the new
        // texture's bind look needless.
        GlState::get().forget_texture(g.texture);
        glDeleteTextures(1, &g.texture);
    }
    // Sizes whose font did not open are kept as null entries.
    for (auto& [size, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

bool IconFont::known(std::string_view picture) {
    return find(picture) != nullptr;
}

// Gives the glyph at a size rounded up to 16 pixels, or null if it cannot be made: 33 becomes (33
// + 15) / 16 * 16 = 48, and 600 becomes 608, then 512 by the clamp. Callers must scale by the
// glyph's own width and height, not by the size they asked for.
const IconFont::Glyph* IconFont::glyph(std::uint32_t code, int px) {
    // Sizes are rounded up to a step so a panel growing in does not make a texture a frame.
    px = std::clamp((px + 15) / 16 * 16, 16, 512);
    if (auto it = glyphs_.find({code, px}); it != glyphs_.end()) return &it->second;
    // A font that fails to open stays in the map as null, so the file is not tried again for that
    // size; a glyph that fails is tried again on the next call.
    auto [fit, fresh] = fonts_.try_emplace(px, nullptr);
    if (fresh) fit->second = TTF_OpenFont(font_file_.c_str(), px);
    if (!fit->second) return nullptr;
    // White lets one texture serve all tints.
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderGlyph32_Blended(fit->second, code, white);
    if (!s) return nullptr;
    // The format names a packed 32-bit value; on a little-endian machine its bytes lie as R, G, B,
    // A, the order the upload below reads.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    if (!rgba) return nullptr;
    Glyph g;
    g.width = rgba->w;
    g.height = rgba->h;
    glGenTextures(1, &g.texture);
    GlState::get().bind_texture(g.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Surface rows can be padded, so the row length comes from the pitch, in pixels of 4 bytes,
    // and not from the width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba->pixels);
    // This setting belongs to the context, and later uploads would inherit it.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // No mipmaps are made, and GL's default filter needs them: without this the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SDL_FreeSurface(rgba);
    return &glyphs_.emplace(std::pair{code, px}, g).first->second;
}

// Centres one glyph in the rectangle, keeping its proportions. In a 40 by 30 rectangle a fraction
// of 0.5 gives a box of 15; the glyph is made at 16 and scaled so that its larger side is 15.
void IconFont::one(QuadBatch& batch, std::uint32_t code, const UiRect& r, float fraction,
                   const Color& c) {
    const float box = std::min(r.size().x, r.size().y) * fraction;
    // Stops before a texture is made for a speck; an empty rectangle ends here too.
    if (box < 2) return;
    const Glyph* g = glyph(code, static_cast<int>(std::ceil(box)));
    if (!g || g->width <= 0 || g->height <= 0) return;
    // The glyph's own box holds the font's line height; fit its larger side into the picture.
    const float k = box / static_cast<float>(std::max(g->width, g->height));
    const Vec2 size{static_cast<float>(g->width) * k, static_cast<float>(g->height) * k};
    const Vec2 min = (r.min + r.max) * 0.5f - size * 0.5f;
    // Corner and size are rounded separately, so the picture does not gain or lose a pixel as it
    // moves.
    batch.image({glm::round(min), glm::round(min) + glm::round(size)}, g->texture, c);
}

// False means that the font is not ready or the name is unknown, and nothing was drawn. True does
// not promise pixels, since a layer too small or without a glyph is passed over.
bool IconFont::draw(QuadBatch& batch, std::string_view picture, const UiRect& r, const Color& c) {
    const Picture* p = ready() ? find(picture) : nullptr;
    if (!p) return false;
    for (int i = 0; i < p->count; ++i) {
        const Layer& l = p->layers[static_cast<std::size_t>(i)];
        one(batch, l.code, r, l.fraction, times(c, l.tint));
    }
    return true;
}

// Returns px * px * 3 bytes, top row first, with the picture centred on the background and scaled
// to fraction of the square. The result is empty if the name, the font, the size or any layer's
// glyph fails. The background's alpha is not used.
std::vector<std::uint8_t> IconFont::render_rgb(std::string_view picture, int px, float fraction,
                                               const Color& background) {
    const Picture* p = find(picture);
    const std::string file = find_font();
    if (!p || file.empty() || px < 1 || (!TTF_WasInit() && TTF_Init() != 0)) return {};
    // Floats, so blending a second layer does not add to the rounding of the first.
    std::vector<float> rgb(static_cast<std::size_t>(px) * px * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = background.r;
        rgb[i + 1] = background.g;
        rgb[i + 2] = background.b;
    }
    for (int i = 0; i < p->count; ++i) {
        const Layer& l = p->layers[static_cast<std::size_t>(i)];
        // As `one` fits it: the glyph's larger side across the layer's share of the box.
        const int box = static_cast<int>(std::lround(px * fraction * l.fraction));
        // The deleter closes the font on the early returns below as well as at the end of the
        // layer.
        std::unique_ptr<TTF_Font, void (*)(TTF_Font*)> font(TTF_OpenFont(file.c_str(), box),
                                                            TTF_CloseFont);
        if (!font) return {};
        SDL_Surface* glyph = TTF_RenderGlyph32_Blended(font.get(), l.code, {255, 255, 255, 255});
        SDL_Surface* s =
            glyph ? SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
        // Freeing null does nothing, so a failed render needs no case of its own.
        SDL_FreeSurface(glyph);
        if (!s) return {};
        // Brings the larger side to the box: a 40 by 64 glyph in a box of 50 gets 0.78125 and
        // comes out 31 by 50.
        const float k = static_cast<float>(box) / static_cast<float>(std::max(s->w, s->h));
        const int w = std::max(1, static_cast<int>(std::lround(s->w * k)));
        const int h = std::max(1, static_cast<int>(std::lround(s->h * k)));
        // Negative when the layer is larger than the square, which is why the loop checks its
        // bounds.
        const int x0 = (px - w) / 2, y0 = (px - h) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Dividing by the scale leads back to the source pixel: at 0.5, column 10 reads
                // column 20. Nothing is averaged.
                const int sx = std::min(s->w - 1, static_cast<int>(x / k));
                const int sy = std::min(s->h - 1, static_cast<int>(y / k));
                const auto* src =
                    static_cast<const std::uint8_t*>(s->pixels) + sy * s->pitch + sx * 4;
                const float a = src[3] / 255.f;
                const int dx = x0 + x, dy = y0 + y;
                if (a <= 0 || dx < 0 || dy < 0 || dx >= px || dy >= px) continue;
                float* d = &rgb[(static_cast<std::size_t>(dy) * px + dx) * 3];
                const float c[3] = {l.tint.r, l.tint.g, l.tint.b};
                // Moves the channel towards the tinted glyph by its alpha: over 0.2, white at
                // alpha 0.5 gives 0.2 + 0.8 * 0.5 = 0.6.
                for (int ch = 0; ch < 3; ++ch) d[ch] += (c[ch] * src[ch] / 255.f - d[ch]) * a;
            }
        SDL_FreeSurface(s);
    }
    std::vector<std::uint8_t> out(rgb.size());
    // The clamp keeps a background outside 0..1 from wrapping round in a byte; 0.5 becomes 128.
    for (std::size_t i = 0; i < rgb.size(); ++i)
        out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(rgb[i], 0.f, 1.f) * 255));
    return out;
}

}  // namespace qv::window
