#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {
class CarController;
class Text;
}  // namespace qv

namespace qv::game {

// The driving HUD's speed read-out: every frame, the speed of the car the player drives now,
// in whole km/h, forwards or backwards alike. A level with a car switch lists both cars; the
// read-out follows whichever is driven and holds its last figure while none is.
class Speedometer : public qv::Component {
public:
    std::vector<qv::Ref<qv::CarController>> cars;
    qv::Ref<qv::Text> speedText;

    void start() override;
    void update() override;

    static void bind(qv::Binder<Speedometer>& b);

private:
    void Show(int kmh);

    int shown_ = -1;
};

}  // namespace qv::game
