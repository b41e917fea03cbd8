#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// How the chase camera (the window's, in a scene with no Camera of its own) sees the car being
// driven: from behind (`view` 0), close behind (1) or from the bonnet (2). The choice is kept in
// the preferences under `prefKey`. The view shakes for a moment after a hard hit and widens a
// little with speed, so speed and impacts are felt.
class ChaseView : public qv::Component {
public:
    static constexpr int kViews = 3;

    int view = 0;
    std::string prefKey = "CameraView";
    float fieldOfView = 60;         // degrees, standing
    float widening = 8;             // degrees more at `topSpeedKmh`
    float topSpeedKmh = 150;
    float shakeDecay = 3;           // how fast a shake dies, per second
    float shakeMetres = 0.35f;      // how far the camera moves at full shake

    void start() override;
    void update() override;

    // The next view in turn (a button's), stored at once.
    void NextView();
    // A hit of `strength` (0..1, a full shake at 1); the stronger of the current and new wins.
    void Shake(float strength);
    float shake() const { return shake_; }
    // The field of view at `speed_kmh`.
    float field_of_view(float speed_kmh) const;

    static void bind(qv::Binder<ChaseView>& b);

private:
    float shake_ = 0;
};

}  // namespace qv::game
