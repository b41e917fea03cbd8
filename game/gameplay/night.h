#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {
class Runtime;
}

namespace qv::game {

// A level played at night, on the level object beside its road. When the level is shown the
// scene's sun becomes a dim `moon` and every `NightLamp` of the level (the cars' dipped beams)
// lights up; while the level is on show the window draws the sky, the fog and the horizon from
// `sky` and `haze`, whichever camera looks (shown()). The street lamps glow by their own
// material: a light of their own each would split the town's batches and double the draw calls.
// A level without Night looks as it always has.
class Night : public qv::Component {
public:
    Color sky{0.02f, 0.03f, 0.09f, 1};
    Color haze{0.1f, 0.12f, 0.2f, 1};  // the horizon and the fog
    Color moon{0.55f, 0.62f, 0.9f, 1};
    float moonIntensity = 0.45f;

    // The Night of the level on show now, or nullptr (a day level).
    static const Night* shown(qv::Runtime& rt);

    void start() override;

    static void bind(qv::Binder<Night>& b);
};

// A light that is off by day (its Light authored at intensity 0) and burns at `intensity` in a
// level with Night: a car's dipped beam.
class NightLamp : public qv::Component {
public:
    float intensity = 1.5f;

    static void bind(qv::Binder<NightLamp>& b);
};

}  // namespace qv::game
