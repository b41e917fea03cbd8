/*
 * Binds the interface components' fields to their scene-file names and carries out button clicks.
 * A click runs the onClick bindings first, then the listeners added in code, in the order they
 * were added.
 */
#include "engine/ui/ui.h"

#include <nlohmann/json.hpp>

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv {

void RectTransform::bind(Binder<RectTransform>& b) {
    b.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
}
QV_COMPONENT(RectTransform);

void Text::bind(Binder<Text>& b) {
    b.field("text", &Text::text)
        .field("color", &Text::color)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment);
}
QV_COMPONENT(Text);

void Image::bind(Binder<Image>& b) {
    b.field("sprite", &Image::sprite).field("color", &Image::color).field("fillAmount",
                                                                          &Image::fillAmount);
}
QV_COMPONENT(Image);

Button::ListenerId Button::add_listener(std::function<void()> fn) {
    // Ids are not reused after a removal: the first two listeners get 1 and 2, and with 1 removed
    // the next still gets 3.
    listeners_.emplace_back(next_id_, std::move(fn));
    return next_id_++;
}

void Button::remove_listener(ListenerId id) {
    std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

void Button::remove_all_listeners() { listeners_.clear(); }

bool Button::click() {
    // Refused before the trace, so only clicks that were taken are recorded.
    if (!interactable || !active_and_enabled()) return false;
    runtime().trace("click", {{"button", object().name}});
    // Copies: a handler may change the listeners or load another scene.
    auto bindings = onClick;
    // A listener removed by a handler still runs for this click; one added waits for the next.
    auto listeners = listeners_;
    for (auto& b : bindings) b.invoke();
    for (auto& [id, fn] : listeners) fn();
    return true;
}

void Button::bind(Binder<Button>& b) {
    b.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
}
QV_COMPONENT(Button);

}  // namespace qv
