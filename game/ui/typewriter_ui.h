#pragma once

#include <string>
#include <string_view>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui.h"

namespace qv::game {

// Types out the text of the label on its own object one character at a time, in scaled time,
// with an optional cursor string kept at the end of what has been typed. A character is a whole
// UTF-8 character, so the screen never shows half of one.
class typewriterUI : public qv::Component {
public:
    qv::Ref<qv::Text> _text;          // found when the scene starts
    qv::Ref<qv::RichText> _richText;  // found when the scene starts
    std::string writer;
    float delayBeforeStart = 0;
    float timeBtwChars = 0.1f;
    std::string leadingChar;
    bool leadingCharBeforeDelay = false;

    void start() override;
    // Types the label's text afresh, for a label given a new text after this began; before
    // the scene starts it does nothing, as the start will type whatever the label says.
    void Retype();

    // The byte length of the character that starts at `at`, which must be inside `s`; a stray
    // byte counts as one.
    static std::size_t CharLength(std::string_view s, std::size_t at);

    static void bind(qv::Binder<typewriterUI>& b);

private:
    template <class Label>
    qv::Routine Type(qv::Ref<Label> label, std::string full);
};

}  // namespace qv::game
