#include "apps/window/text_cache.h"

#include <SDL2/SDL.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "apps/window/gl_state.h"

// Texts laid out from glyphs rasterised once, against SDL_ttf's own measuring and wrapping of
// whole strings (which the interface drew before), in a GL context drawing offscreen.
namespace qv::window {
namespace {

class TextCacheTest : public ::testing::Test {
protected:
    // SDL and its GL driver come up once and stay: the driver keeps what it allocates in its own
    // globals, and a driver unloaded at SDL_Quit leaves those allocations to read as leaks under
    // the leak checker.
    static void SetUpTestSuite() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        video_ = SDL_Init(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    }
    void SetUp() override {
        if (!video_) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ = SDL_CreateWindow("text", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) gl_ = SDL_GL_CreateContext(window_);
        if (!gl_) GTEST_SKIP() << "no GL context: " << SDL_GetError();
        GlState::get().reset();
        texts_ = std::make_unique<TextCache>();
        if (!texts_->ready()) GTEST_SKIP() << "no DejaVu font";
        font_ = TTF_OpenFont(texts_->font_file().c_str(), kPx);
        ASSERT_TRUE(font_);
    }
    void TearDown() override {
        if (font_) TTF_CloseFont(font_);
        texts_.reset();
        if (gl_) SDL_GL_DeleteContext(gl_);
        if (window_) SDL_DestroyWindow(window_);
    }

    static constexpr int kPx = 24;
    static inline bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::unique_ptr<TextCache> texts_;
    TTF_Font* font_ = nullptr;
};

TEST_F(TextCacheTest, AChangingCounterRasterisesEachCharacterOnce) {
    for (int coins = 0; coins <= 1000; coins += 10) {
        ASSERT_TRUE(texts_->layout("Coins: " + std::to_string(coins), kPx, 0));
        texts_->end_frame();
    }
    // C o i n s : and the ten digits; the space has no picture.
    EXPECT_EQ(texts_->glyphs_rasterised(), 16u);
    // A countdown at another size and in bold brings its own glyphs, once.
    for (int left = 10; left >= 0; --left) texts_->layout(std::to_string(left), 40, 0, true);
    EXPECT_EQ(texts_->glyphs_rasterised(), 26u);
    for (int left = 10; left >= 0; --left) texts_->layout(std::to_string(left), 40, 0, true);
    EXPECT_EQ(texts_->glyphs_rasterised(), 26u);
    EXPECT_EQ(texts_->atlas().pages(), 1u);
}

TEST_F(TextCacheTest, LinesMeasureAsSdlTtfDrawsTheWholeString) {
    for (const char* s : {"Coins: 120", "jump", "Level complete!", "AVAVA Tj", "Ünïcødé ×2",
                          "Coins: ", "  two leading spaces"}) {
        int w = 0, h = 0;
        ASSERT_EQ(TTF_SizeUTF8(font_, s, &w, &h), 0);
        const auto laid = texts_->layout(s, kPx, 0);
        ASSERT_TRUE(laid) << s;
        EXPECT_EQ(laid->width, static_cast<float>(w)) << s;
        EXPECT_EQ(laid->height, static_cast<float>(h)) << s;
        ASSERT_EQ(laid->lines.size(), 1u) << s;
        for (const auto& q : laid->quads) {
            EXPECT_GE(q.x, 0) << s;
            EXPECT_LE(q.x + q.width, static_cast<float>(w)) << s;
            EXPECT_GE(q.y, 0) << s;
            EXPECT_LE(q.y + q.height, static_cast<float>(h)) << s;
        }
    }
    EXPECT_FALSE(texts_->layout("", kPx, 0));
}

TEST_F(TextCacheTest, WrapsIntoAsManyLinesAsSdlTtfWithNoneWiderThanTheWrap) {
    struct Case {
        const char* text;
        int wrap;
    };
    const Case cases[] = {
        {"Drive to the goal before the time runs out and collect coins", 150},
        {"Drive to the goal before the time runs out and collect coins", 300},
        {"Supercalifragilisticexpialidocious word", 150},  // broken inside the long word
        {"one\ntwo lines\n\nafter an empty one", 0},
        {"one\ntwo lines\n\nafter an empty one", 90},
        {"trailing spaces     here and there", 150},
        {"short", 300},
    };
    for (const Case& c : cases) {
        SDL_Surface* s =
            TTF_RenderUTF8_Blended_Wrapped(font_, c.text, SDL_Color{255, 255, 255, 255},
                                           static_cast<Uint32>(c.wrap));
        ASSERT_TRUE(s) << c.text;
        const int sdl_height = s->h;
        SDL_FreeSurface(s);
        const auto laid = texts_->layout(c.text, kPx, c.wrap);
        ASSERT_TRUE(laid) << c.text;
        EXPECT_EQ(laid->height, static_cast<float>(sdl_height)) << c.text << " at " << c.wrap;
        float widest = 0;
        for (const auto& line : laid->lines) {
            if (c.wrap > 0) {
                EXPECT_LE(line.width, static_cast<float>(c.wrap)) << c.text;
            }
            widest = std::max(widest, line.width);
        }
        EXPECT_EQ(laid->width, widest) << c.text;
    }
    // The empty line keeps its place: the last line's glyphs sit four lines down.
    const auto laid = texts_->layout("one\ntwo lines\n\nafter an empty one", kPx, 0);
    ASSERT_EQ(laid->lines.size(), 4u);
    EXPECT_EQ(laid->lines[2].first, laid->lines[2].end);
    const float skip = static_cast<float>(TTF_FontLineSkip(font_));
    EXPECT_GE(laid->quads[laid->lines[3].first].y, 3 * skip);
}

TEST_F(TextCacheTest, BrokenUtf8IsDrawnAsReplacementCharacters) {
    const auto bad = texts_->layout("a\xff\xc3", kPx, 0);  // a stray byte, a cut-off sequence
    const auto good = texts_->layout("a\xef\xbf\xbd\xef\xbf\xbd", kPx, 0);
    ASSERT_TRUE(bad && good);
    EXPECT_EQ(bad->width, good->width);
    EXPECT_EQ(bad->quads.size(), good->quads.size());
}

}  // namespace
}  // namespace qv::window
