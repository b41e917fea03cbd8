#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/op_binding.h"

namespace qv {

// Where an interface element sits on the screen: anchors as fractions of the parent's rectangle
// (0,0 bottom left; 1,1 top right), an offset in reference pixels and a size. The window lays
// elements out from these; headless they are only data.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    static void bind(Binder<RectTransform>& b);
};

class Text : public Component {
public:
    std::string text;
    Color color = Color::white();
    int fontSize = 28;
    std::string alignment = "center";  // left, center, right
    static void bind(Binder<Text>& b);
};

class Image : public Component {
public:
    SpriteRef sprite;
    Color color = Color::white();
    float fillAmount = 1;
    static void bind(Binder<Image>& b);
};

// A clickable element. A click on a hidden, disabled or non-interactable button does nothing.
class Button : public Component {
public:
    bool interactable = true;
    std::vector<OpBinding> onClick;

    using ListenerId = int;
    ListenerId add_listener(std::function<void()> fn);
    void remove_listener(ListenerId id);
    void remove_all_listeners();
    std::size_t listener_count() const { return listeners_.size(); }

    // Returns whether the click was taken.
    bool click();

    // Held down by a finger or the mouse. The window sets it from press to release; headless
    // nothing does, so a hold control (a pedal) reads it rather than waiting for clicks.
    bool pressed() const { return pressed_; }
    void set_pressed(bool held) { pressed_ = held; }

    static void bind(Binder<Button>& b);

private:
    std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
    ListenerId next_id_ = 1;
    bool pressed_ = false;
};

}  // namespace qv
