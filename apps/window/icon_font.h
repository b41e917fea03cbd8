#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <SDL2/SDL_ttf.h>

#include "apps/window/gl.h"
#include "apps/window/quad_batch.h"

namespace qv::window {

// Pictures where the content names one: the icons of Debian's fonts-font-awesome (a vector
// font, so they stay sharp at every size), drawn white on clear and tinted by the draw. A sprite
// of the content names its picture ("coin", "lock", "star"...); a name the font has no icon for
// is drawn as the plain tinted rectangle it always was.
class IconFont {
public:
    IconFont();
    ~IconFont();
    IconFont(const IconFont&) = delete;
    IconFont& operator=(const IconFont&) = delete;

    bool ready() const { return !font_file_.empty(); }
    static bool known(std::string_view picture);

    // Draws `picture` centred in `r`, as large as fits, tinted `c`; false when it has no icon
    // (or no font was found) and nothing was drawn.
    bool draw(QuadBatch& batch, std::string_view picture, const UiRect& r, const Color& c);
    // `picture` drawn as `draw` would, filling `fraction` of a square of `px` pixels laid over
    // `background`, without OpenGL: RGB rows from the top (the web app's home-screen icons).
    // Empty when it has no icon or no font was found.
    static std::vector<std::uint8_t> render_rgb(std::string_view picture, int px, float fraction,
                                                const Color& background);

private:
    struct Glyph {
        GLuint texture = 0;
        int width = 0;
        int height = 0;
    };
    const Glyph* glyph(std::uint32_t code, int px);
    void one(QuadBatch& batch, std::uint32_t code, const UiRect& r, float fraction, const Color& c);

    std::string font_file_;
    std::map<int, TTF_Font*> fonts_;
    std::map<std::pair<std::uint32_t, int>, Glyph> glyphs_;
};

}  // namespace qv::window
