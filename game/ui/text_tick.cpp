/*
 * Polls the label on each update and plays on a change; last_ starts empty, so text present at
 * first also sounds.
 */
#include "game/ui/text_tick.h"

#include "engine/scene/object.h"

namespace qv::game {

void TextTick::update() {
    const Text* t = object().get_component<Text>();
    if (!t || t->text == last_) return;
    last_ = t->text;
    if (AudioSource* s = sound.get(); s && !last_.empty()) s->play_one_shot(s->clip);
}

void TextTick::bind(Binder<TextTick>& b) {
    b.field("sound", &TextTick::sound);
}
QV_COMPONENT(TextTick);

}  // namespace qv::game
