#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/handle.h"
#include "game/vehicle/chase_view.h"
#include "engine/render/render.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {
class CarController;
}

namespace qv::game {

// What the car being driven sounds and looks like as it is driven, on the car's object: the
// engine note rises with speed and throttle; tyres that slide squeal and smoke; a hit thuds as
// hard as it was, sparks and shakes the camera; the body scraping along a barrier grinds and
// sparks; wheels off the road throw up dust. A car that is not being driven is quiet.
class CarFeedback : public qv::Component {
public:
    qv::Ref<qv::AudioSource> engineSound;  // a looping engine note; its pitch and volume follow
    qv::Ref<qv::AudioSource> skidSound;    // a looping squeal
    qv::Ref<qv::AudioSource> scrapeSound;  // a looping grind
    qv::Ref<qv::AudioSource> hitSound;     // its clip is played once per hit, as loud as the hit
    qv::Ref<qv::ParticleSystem> smoke;     // at the rear wheels
    qv::Ref<qv::ParticleSystem> sparks;    // moved to where the body touches
    qv::Ref<qv::ParticleSystem> dust;      // behind the wheels
    qv::Ref<ChaseView> view;           // shaken by hard hits
    qv::Ref<qv::Object> winPanel;      // shown when the level is won...
    qv::Ref<qv::ParticleSystem> winBurst;  // ...which bursts over the car driven last
    std::string roadMaterial = "Road";     // what the road's pieces are drawn in

    float idlePitch = 0.7f;      // the engine's pitch standing
    float topPitch = 1.9f;       // at `topSpeedKmh`, full throttle
    float topSpeedKmh = 160;
    float slipToSkid = 0.3f;     // a wheel's slip from which it squeals and smokes
    float hitImpulse = 1500;     // newton-seconds of the softest hit that sounds
    float hardHitImpulse = 9000; // of a hit that sounds at full volume and shakes fully
    float scrapeSpeed = 2;       // m/s the body slides along what it touches to grind
    float dustSpeedKmh = 15;

    void start() override;
    void update() override;
    void on_disable() override;

    static void bind(qv::Binder<CarFeedback>& b);

private:
    struct RoadPiece {
        glm::mat4 to_local;  // world into the piece's unit box
    };
    bool on_road(const Vec3& p) const;
    void quiet();
    static void loop(qv::AudioSource* s, bool on, float volume, float pitch);
    static void emit(qv::ParticleSystem* p, bool on);

    std::vector<RoadPiece> roads_;
    bool hit_ = false;  // a hit is sounding: the next sounds once the contact has let go
    bool won_ = false;
};

}  // namespace qv::game
