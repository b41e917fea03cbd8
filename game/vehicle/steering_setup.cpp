#include "game/vehicle/steering_setup.h"

#include <algorithm>
#include <array>

#include "engine/input/input.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"

namespace qv::game {

namespace {

void show_mark(const Ref<Object>& o, bool on) {
    if (Object* p = o.get()) p->set_active(on);
}

// How far each sensitivity steers: the arrows at most fully, the wheel and the tilt further
// for the same movement.
constexpr std::array<float, 3> kArrowValue{0.55f, 1.f, 1.f};
constexpr std::array<float, 3> kDragGain{0.7f, 1.f, 1.5f};
constexpr float kTiltGain = 2.2f;  // a quarter turn of the phone is about full lock at normal

}  // namespace

std::string SteeringSetup::steering() const {
    std::string s = runtime().prefs().get_string(kSteeringKey, "buttons");
    if (s == "tilt" && !runtime().input().has_tilt()) s = "buttons";
    if (s != "wheel" && s != "tilt") s = "buttons";
    return s;
}

int SteeringSetup::sensitivity() const {
    return std::clamp(runtime().prefs().get_int(kSensitivityKey, 2), 1, 3);
}

float SteeringSetup::gain() const {
    return kDragGain[static_cast<std::size_t>(sensitivity() - 1)];
}

void SteeringSetup::start() {
    apply();
}

void SteeringSetup::apply() {
    const std::string s = steering();
    const auto k = static_cast<std::size_t>(sensitivity() - 1);
    for (const auto& a : arrows)
        if (HoldAxis* h = a.get()) {
            h->value = h->value < 0 ? -kArrowValue[k] : kArrowValue[k];
            h->object().set_active(s == "buttons");
        }
    if (DragAxis* w = wheel.get()) {
        w->gain = kDragGain[k];
        w->object().set_active(s == "wheel");
    }
    show_mark(buttonsMark, s == "buttons");
    show_mark(wheelMark, s == "wheel");
    show_mark(tiltMark, s == "tilt");
    for (std::size_t i = 0; i < sensitivityMarks.size(); ++i)
        show_mark(sensitivityMarks[i], i == k);
    tilt_shown_ = runtime().input().has_tilt();
    show_mark(tiltOption, tilt_shown_);
}

void SteeringSetup::update() {
    // A browser tells of its tilt sensor only with its first reading, which may come after the
    // scene started: the choice is offered, and a stored "tilt" takes over from the buttons.
    if (runtime().input().has_tilt() != tilt_shown_) apply();
    if (arrows.empty() && !wheel.get()) return;  // the settings' copy steers nothing
    if (steering() != "tilt") return;
    Input& in = runtime().input();
    in.set_axis("Horizontal", std::clamp(in.axis("Tilt") * kTiltGain * gain(), -1.f, 1.f));
}

void SteeringSetup::Choose(std::string s) {
    if (s != "buttons" && s != "wheel" && s != "tilt") return;
    runtime().prefs().set_string(kSteeringKey, s);
    runtime().prefs().flush();
    apply();
}

void SteeringSetup::Sensitivity(int level) {
    if (level < 1 || level > 3) return;
    runtime().prefs().set_int(kSensitivityKey, level);
    runtime().prefs().flush();
    apply();
}

void SteeringSetup::bind(Binder<SteeringSetup>& b) {
    b.field("arrows", &SteeringSetup::arrows)
        .field("wheel", &SteeringSetup::wheel)
        .field("buttonsMark", &SteeringSetup::buttonsMark)
        .field("wheelMark", &SteeringSetup::wheelMark)
        .field("tiltMark", &SteeringSetup::tiltMark)
        .field("sensitivityMarks", &SteeringSetup::sensitivityMarks)
        .field("tiltOption", &SteeringSetup::tiltOption)
        .op("Choose", &SteeringSetup::Choose)
        .op("Sensitivity", &SteeringSetup::Sensitivity);
}
QV_COMPONENT(SteeringSetup);

}  // namespace qv::game
