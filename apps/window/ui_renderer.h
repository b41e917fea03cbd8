#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/window/quad_batch.h"
#include "apps/window/text_cache.h"
#include "apps/window/icon_font.h"
#include "apps/window/picture_studio.h"
#include "apps/window/ui_layout.h"

namespace qv {
class Button;
class RichText;
class Component;
class Object;
class Runtime;
}  // namespace qv

namespace qv::window {

// Draws the interface (Images, Texts, RichTexts, Buttons with their pressed and disabled looks)
// over the world, and answers which button a tap lands on. Like a phone's event system, a tap goes
// to the topmost drawn graphic under it and from there to the nearest Button on it or its parents;
// a graphic with no button above it (a panel) swallows the tap, so buttons behind an open panel
// cannot be pressed through it. Fully transparent images without a button let taps through.
class UiRenderer {
public:
    struct DrawnText {
        std::string text;
        UiRect rect;
    };

    UiRenderer(QuadBatch& batch, TextCache& texts) : batch_(batch), texts_(texts) {}
    // Sprites that name a picture the icon font has are drawn as that picture.
    void set_icons(IconFont* icons) { icons_ = icons; }
    // Sprites that name a rendered picture ("pictures/...") are drawn as that picture, filling
    // their rectangle (cut to its proportions), rendered the first frame they are shown.
    void set_pictures(PictureStudio* pictures) { pictures_ = pictures; }

    // The strips the ads hold; the canvas keeps clear of them from the next draw on.
    void set_insets(const ScreenInsets& insets) { layout_.set_insets(insets); }
    void draw(Runtime& rt, Vec2 window);
    // The button under `p` (window pixels, y up) by the rule above, from the last frame's layout.
    Button* button_at(Vec2 p) const { return button_at(elements_, p); }
    static Button* button_at(const std::vector<UiElement>& elements, Vec2 p);
    // The last frame's layout, in drawing order.
    const std::vector<UiElement>& elements() const { return elements_; }
    // The shown, reachable Button the back key presses: the topmost (drawn last) whose name is
    // "PauseButton", "BackButton", "ResumeButton", "ConfirmNo", "ExitButton" or "ExitNo" or ends
    // in "Back", and which a tap on its centre would reach (not under an open panel). Null when
    // there is none.
    Button* back_button() const;
    // A bar over the shown loading panel filled to `fraction` (0..1): over its own bar (a child
    // named "...Bar") when it has one, else below its centre. Drawn after the interface.
    void draw_progress(float fraction, Vec2 window);
    // Messages for the player in a dark box across the top of the window, newest last, over
    // everything else.
    void draw_notices(const std::vector<std::string>& lines, Vec2 window);
    float canvas_scale() const { return scale_; }
    const std::vector<DrawnText>& drawn_texts() const { return drawn_texts_; }

private:
    void draw_element(const UiElement& e);
    bool draw_picture(const std::string& image, const UiRect& full, const UiRect& filled,
                      const Color& c);
    void draw_text(const std::string& text, const Color& colour, int font_size,
                   const std::string& alignment, const UiElement& e);
    void draw_rich_text(const RichText& t, const UiElement& e);

    QuadBatch& batch_;
    TextCache& texts_;
    IconFont* icons_ = nullptr;
    PictureStudio* pictures_ = nullptr;
    UiLayout layout_;
    std::vector<UiElement> elements_;
    std::vector<DrawnText> drawn_texts_;
    float scale_ = 1;
};

}  // namespace qv::window
