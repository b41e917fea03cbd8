#include "game/ui/typewriter_ui.h"

#include <cassert>

#include "engine/scene/object.h"

namespace qv::game {

void typewriterUI::start() {
    _text = object().get_component_ref<Text>();
    _richText = object().get_component_ref<RichText>();
    Retype();
}

void typewriterUI::Retype() {
    if (!_text && !_richText) return;
    stop_all_routines();
    // Each label types the text it was authored with; `writer` ends holding the last one taken.
    if (Text* t = _text.get()) {
        writer = t->text;
        t->text.clear();
        start_routine(Type(_text, writer));
    }
    if (RichText* t = _richText.get()) {
        writer = t->text;
        t->text.clear();
        start_routine(Type(_richText, writer));
    }
}

std::size_t typewriterUI::CharLength(std::string_view s, std::size_t at) {
    // The typing loop asks only inside the text; anything else is a fault of the caller.
    assert(at < s.size() && "CharLength: the index is past the end of the text");
    auto lead = static_cast<unsigned char>(s[at]);
    std::size_t n = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 1;
    if (at + n > s.size()) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return 1;
    return n;
}

// The label always shows the typed part followed by the cursor, so taking the cursor off is
// dropping it from the end, and text put into the label from elsewhere is overwritten.
template <class Label>
Routine typewriterUI::Type(Ref<Label> label, std::string full) {
    auto write = [&label](const std::string& text) {
        if (Label* l = label.get()) l->text = text;
    };
    write(leadingCharBeforeDelay ? leadingChar : std::string());
    co_await seconds(delayBeforeStart);

    std::string typed;
    for (std::size_t at = 0; at < full.size();) {
        std::size_t n = CharLength(full, at);
        typed.append(full, at, n);
        at += n;
        write(typed + leadingChar);
        co_await seconds(timeBtwChars);
    }
    write(typed);
}

void typewriterUI::bind(Binder<typewriterUI>& b) {
    b.field("writer", &typewriterUI::writer)
        .field("delayBeforeStart", &typewriterUI::delayBeforeStart)
        .field("timeBtwChars", &typewriterUI::timeBtwChars)
        .field("leadingChar", &typewriterUI::leadingChar)
        .field("leadingCharBeforeDelay", &typewriterUI::leadingCharBeforeDelay);
}
QV_COMPONENT(typewriterUI);

}  // namespace qv::game
