/*
 * Turns the state of the driven car into looping sounds, particles and shakes of the view. Each
 * update reads speed, throttle, wheel slip and contact from the CarController and hands on/off
 * decisions to loop and emit, which start or stop a source only when its state differs. A car
 * nobody drives and a disabled component both go through quiet. The cars of a run share one
 * LastDriven record, which decides whose win burst plays.
 */
#include "game/vehicle/car_feedback.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/physics/car_controller.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv::game {

namespace {

// How far x lies between from and to, held to 0..1: ramp(15, 10, 20) is 0.5. When to is not above
// from it becomes a step at from, which also avoids dividing by zero.
float ramp(float x, float from, float to) {
    return to > from ? std::clamp((x - from) / (to - from), 0.f, 1.f) : (x >= from ? 1.f : 0.f);
}

// The car the player drove last, of every car of the run: after a switch point hands the player
// to another car, the win is that one's, not the one left at the switch.
struct LastDriven {
    Ref<Object> car;
};

}  // namespace

void CarFeedback::start() {
    // The road's pieces do not move: their boxes are gathered once, to tell road from verge.
    for (MeshRenderer* m : runtime().find_components<MeshRenderer>()) {
        if (!m->material || m->material->name != roadMaterial) continue;
        roads_.push_back({glm::inverse(m->transform().world_matrix())});
    }
}

bool CarFeedback::on_road(const Vec3& p) const {
    for (const RoadPiece& r : roads_) {
        // In the piece's own space its footprint is taken as one unit square, whatever its size or
        // rotation: on a piece scaled to 10 wide, 4 off centre gives 0.4 and is on it, 6 gives 0.6
        // and is not. Height is ignored.
        const Vec3 q(r.to_local * Vec4(p, 1));
        if (std::fabs(q.x) <= 0.5f && std::fabs(q.z) <= 0.5f) return true;
    }
    // With no road pieces found, every point counts as road, so no dust is raised.
    return roads_.empty();
}

void CarFeedback::loop(AudioSource* s, bool on, float volume, float pitch) {
    if (!s) return;
    if (!on) {
        if (s->is_playing()) s->stop();
        return;
    }
    s->set_volume(volume);
    s->set_pitch(pitch);
    // Volume and pitch follow the car on every call, but play is called only on a stopped source,
    // so the clip is not restarted each frame.
    if (!s->is_playing()) s->play();
}

void CarFeedback::emit(ParticleSystem* p, bool on) {
    if (!p) return;
    if (on && !p->is_playing()) p->play();
    if (!on && p->is_playing()) p->stop();
}

void CarFeedback::quiet() {
    loop(skidSound.get(), false, 0, 1);
    loop(scrapeSound.get(), false, 0, 1);
    emit(smoke.get(), false);
    emit(sparks.get(), false);
    emit(dust.get(), false);
}

void CarFeedback::on_disable() {
    quiet();
}

void CarFeedback::update() {
    auto* car = object().get_component<CarController>();
    if (Object* w = winPanel.get()) {
        const bool won = w->active_in_hierarchy();
        // Tested before the driven check below, so the burst still plays if the car is no longer
        // driven when the panel appears. won_ limits it to one burst per showing.
        if (won && !won_ && runtime().state<LastDriven>().car.get() == &object())
            if (ParticleSystem* b = winBurst.get()) b->play();
        won_ = won;
    }
    if (!car || !car->driven()) {
        quiet();
        return;
    }
    runtime().state<LastDriven>().car = object().ref();
    const float speed = std::fabs(car->speed_kmh());
    const float throttle = std::fabs(car->throttle());
    if (AudioSource* e = engineSound.get()) {
        const float k = std::clamp(speed / std::max(1.f, topSpeedKmh), 0.f, 1.f);
        // At half of top speed and full throttle the mix is 0.8 * 0.5 + 0.2 = 0.6 of the way from
        // idle to top pitch, and the volume is 0.45 + 0.35 + 0.1 = 0.9.
        e->set_pitch(idlePitch + (topPitch - idlePitch) * (0.8f * k + 0.2f * throttle));
        e->set_volume(0.45f + 0.35f * throttle + 0.2f * k);
    }

    // Sliding tyres: the worst-sliding wheel decides; a wheel spinning on the spot (a burn-out)
    // slides as much as one skidding sideways.
    float slip = 0;
    bool off_road = false;
    for (const WheelState& w : car->wheels()) {
        // A wheel in the air neither skids nor raises dust.
        if (!w.grounded) continue;
        slip = std::max(slip, w.slip);
        off_road = off_road || !on_road(w.position);
    }
    const float skid = ramp(slip, slipToSkid, 1.f);
    // Slip alone is not enough: a nearly standing car with little throttle stays silent.
    const bool skidding = skid > 0 && (speed > 5 || throttle > 0.5f);
    loop(skidSound.get(), skidding, 0.3f + 0.7f * skid, 0.9f + 0.3f * skid);
    emit(smoke.get(), skidding);
    emit(dust.get(), off_road && speed > dustSpeedKmh);

    // The body against a barrier or a wall: a hit once per contact, a grind while it slides.
    const CarContact& c = car->contact();
    // hit_ stays set until the contact ends, so a long press against a wall gives one hit however
    // often the impulse passes the threshold.
    if (c.impulse >= hitImpulse && !hit_) {
        hit_ = true;
        const float strength = ramp(c.impulse, hitImpulse, hardHitImpulse);
        if (AudioSource* h = hitSound.get()) h->play_one_shot(h->clip, 0.35f + 0.65f * strength);
        if (ChaseView* v = view.get()) v->Shake(strength);
        runtime().trace("car_hit", {{"car", object().name}, {"impulse", std::lround(c.impulse)}});
    } else if (!c.touching) {
        hit_ = false;
    }
    const bool scraping = c.touching && c.sliding_speed >= scrapeSpeed;
    // At a sliding speed of 6 the volume is 0.4 and the pitch 1.0; volume tops out at 15, pitch at
    // 18, and slow scrapes keep at least 0.25 volume.
    loop(scrapeSound.get(), scraping, std::clamp(c.sliding_speed / 15.f, 0.25f, 1.f),
         0.8f + std::min(0.6f, c.sliding_speed / 30.f));
    if (ParticleSystem* s = sparks.get(); s && scraping) s->transform().set_position(c.point);
    emit(sparks.get(), scraping || (c.touching && hit_));
}

void CarFeedback::bind(Binder<CarFeedback>& b) {
    b.field("engineSound", &CarFeedback::engineSound)
        .field("skidSound", &CarFeedback::skidSound)
        .field("scrapeSound", &CarFeedback::scrapeSound)
        .field("hitSound", &CarFeedback::hitSound)
        .field("smoke", &CarFeedback::smoke)
        .field("sparks", &CarFeedback::sparks)
        .field("dust", &CarFeedback::dust)
        .field("view", &CarFeedback::view)
        .field("winPanel", &CarFeedback::winPanel)
        .field("winBurst", &CarFeedback::winBurst)
        .field("roadMaterial", &CarFeedback::roadMaterial)
        .field("idlePitch", &CarFeedback::idlePitch)
        .field("topPitch", &CarFeedback::topPitch)
        .field("topSpeedKmh", &CarFeedback::topSpeedKmh)
        .field("slipToSkid", &CarFeedback::slipToSkid)
        .field("hitImpulse", &CarFeedback::hitImpulse)
        .field("hardHitImpulse", &CarFeedback::hardHitImpulse)
        .field("scrapeSpeed", &CarFeedback::scrapeSpeed)
        .field("dustSpeedKmh", &CarFeedback::dustSpeedKmh);
}
QV_COMPONENT(CarFeedback);

}  // namespace qv::game
