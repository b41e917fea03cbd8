#pragma once

#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/ui/drag_axis.h"
#include "engine/ui/hold_axis.h"

namespace qv::game {

// How the player steers, chosen in the settings and kept in the preferences: the arrow buttons
// ("buttons"), an on-screen wheel ("wheel") or tilting the phone ("tilt", offered only where
// the device can tell its tilt), each at a sensitivity of 1 (low) to 3 (high). In the menu the
// component stores the choice and marks it; in a level it shows the chosen control and sets
// how far it steers. Without a tilt sensor a stored "tilt" steers with the buttons.
class SteeringSetup : public qv::Component {
public:
    static constexpr std::string_view kSteeringKey = "Steering";
    static constexpr std::string_view kSensitivityKey = "SteeringSensitivity";

    // The level's controls.
    std::vector<qv::Ref<qv::HoldAxis>> arrows;
    qv::Ref<qv::DragAxis> wheel;
    // The settings' marks: one per choice, one per sensitivity (1 to 3), and the tilt choice's
    // own button, hidden where there is no sensor.
    qv::Ref<qv::Object> buttonsMark, wheelMark, tiltMark;
    std::vector<qv::Ref<qv::Object>> sensitivityMarks;
    qv::Ref<qv::Object> tiltOption;

    void start() override;
    void update() override;

    void Choose(std::string steering);
    void Sensitivity(int level);
    // What is in force: "buttons", "wheel" or "tilt" (only with a sensor), and 1 to 3.
    std::string steering() const;
    int sensitivity() const;

    static void bind(qv::Binder<SteeringSetup>& b);

private:
    void apply();
    float gain() const;

    bool tilt_shown_ = false;  // whether the sensor was there at the last apply()
};

}  // namespace qv::game
