#include "game/gameplay/speedometer.h"

#include <cmath>
#include <string>

#include "engine/physics/car_controller.h"
#include "engine/ui/ui.h"

namespace qv::game {

void Speedometer::start() {
    Show(0);
}

void Speedometer::update() {
    for (const auto& car : cars)
        if (const CarController* c = car.get(); c && c->driven()) {
            Show(static_cast<int>(std::lround(std::fabs(c->speed_kmh()))));
            return;
        }
}

void Speedometer::Show(int kmh) {
    // The text is rebuilt only when the figure changes: most frames it does not.
    if (kmh == shown_) return;
    shown_ = kmh;
    speedText.with([kmh](Text& t) { t.text = std::to_string(kmh) + " km/h"; });
}

void Speedometer::bind(Binder<Speedometer>& b) {
    b.field("cars", &Speedometer::cars).field("speedText", &Speedometer::speedText);
}
QV_COMPONENT(Speedometer);

}  // namespace qv::game
