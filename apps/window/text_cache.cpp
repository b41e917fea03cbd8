#include "apps/window/text_cache.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "apps/window/gl_state.h"

namespace qv::window {

namespace {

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

constexpr std::uint64_t kKeepFrames = 120;

}  // namespace

TextCache::TextCache() {
    if (!TTF_WasInit() && TTF_Init() != 0) return;
    font_file_ = find_font("DejaVuSans.ttf");
    bold_file_ = find_font("DejaVuSans-Bold.ttf");
    if (bold_file_.empty()) bold_file_ = font_file_;
}

TextCache::~TextCache() {
    entries_.clear();
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (TTF_WasInit()) TTF_Quit();
}

TTF_Font* TextCache::font(int size, bool bold) {
    auto [it, fresh] = fonts_.try_emplace({size, bold}, nullptr);
    if (fresh) it->second = TTF_OpenFont((bold ? bold_file_ : font_file_).c_str(), size);
    return it->second;
}

const TextCache::Picture* TextCache::get(const std::string& text, int pixel_size, int wrap,
                                         bool bold) {
    if (text.empty() || !ready()) return nullptr;
    pixel_size = std::clamp(pixel_size, 4, 256);
    wrap = std::max(0, wrap);
    Key key{text, pixel_size, wrap, bold};
    if (auto it = entries_.find(key); it != entries_.end()) {
        it->second.last_used = frame_;
        return &it->second.picture;
    }
    TTF_Font* f = font(pixel_size, bold);
    if (!f) return nullptr;
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s =
        TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(wrap));
    if (!s) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    if (!rgba) return nullptr;
    Entry e;
    e.picture.width = rgba->w;
    e.picture.height = rgba->h;
    e.last_used = frame_;
    e.picture.slot = atlas_.add(rgba->w, rgba->h, rgba->pixels, rgba->pitch);
    e.picture.texture = e.picture.slot.texture;
    e.picture.uv0 = e.picture.slot.uv0;
    e.picture.uv1 = e.picture.slot.uv1;
    SDL_FreeSurface(rgba);
    auto [it, ok] = entries_.emplace(std::move(key), e);
    return &it->second.picture;
}

void TextCache::end_frame() {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.last_used > kKeepFrames) {
            atlas_.release(it->second.picture.slot);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    atlas_.collect();
}

}  // namespace qv::window
