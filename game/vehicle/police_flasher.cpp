#include "game/vehicle/police_flasher.h"

#include <cassert>
#include <string>

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv::game {

void PoliceFlasher::start() {
    spriteRenderer = object().get_component_ref<SpriteRenderer>();
    // Checked at load for scene content; a flasher put together in code gets the same verdict
    // in the log instead of a loop that reads past its pictures.
    if (!spriteRenderer || lightSprites.size() < static_cast<std::size_t>(kPictures)) {
        runtime().log().error("PoliceFlasher on '" + object().path() +
                              "' needs a SpriteRenderer and three light pictures");
        return;
    }
    start_routine(Flash());
}

Routine PoliceFlasher::Flash() {
    // start() runs the loop only with every picture it steps through.
    assert(lightSprites.size() >= static_cast<std::size_t>(kPictures) &&
           "PoliceFlasher::Flash: fewer light pictures than the loop steps through");
    for (;;) {
        for (int i = 0; i < kPictures; ++i) {
            if (SpriteRenderer* r = spriteRenderer.get())
                r->sprite = lightSprites[static_cast<std::size_t>(i)];
            co_await seconds(flashSpeed);
        }
    }
}

void PoliceFlasher::bind(Binder<PoliceFlasher>& b) {
    b.field("lightSprites", &PoliceFlasher::lightSprites)
        .field("flashSpeed", &PoliceFlasher::flashSpeed)
        .validate([](PoliceFlasher& c) -> std::string {
            if (c.lightSprites.size() < static_cast<std::size_t>(kPictures))
                return "'lightSprites' needs at least " + std::to_string(kPictures) +
                       " pictures, has " + std::to_string(c.lightSprites.size());
            if (!c.object().get_component<SpriteRenderer>())
                return "needs a SpriteRenderer on its own object";
            return {};
        });
}
QV_COMPONENT(PoliceFlasher);

}  // namespace qv::game
