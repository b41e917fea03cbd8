/*
 * Reads animation clips from JSON and plays one at a time on an object. Enabling, play, set_bool
 * and set_trigger each pick the first matching clip in the list and hand it to begin, which resets
 * the time and notes where the object stands. From then on update advances the time, fires the
 * events it has passed and moves the object. The clip under way is kept by name and looked up
 * again on each update; an empty playing_ means that nothing plays.
 */
#include "engine/render/animator.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"

namespace qv {

namespace {
// Authored times are floats (1.7f is not 1.7), so they are reached with a little slack, the
// same on both ends of a frame's span, so that no event fires twice or never.
constexpr double kSlack = 1e-5;
}  // namespace

void FieldCodec<AnimationClip>::read(const nlohmann::json& j, const LoadContext& ctx,
                                     AnimationClip& out) {
    if (!j.is_object()) ctx.fail("a clip is an object");
    static const char* keys[] = {"name", "length", "loop", "autoPlay", "whenTrue",
                                 "trigger", "events", "positionKeys"};
    for (auto& item : j.items()) {
        // Not a structured binding: clang 14 cannot capture one in the lambda below.
        const std::string& k = item.key();
        if (std::none_of(std::begin(keys), std::end(keys), [&](const char* x) { return k == x; }))
            ctx.fail("unknown key '" + k + "' in a clip");
    }
    out.name = j.value("name", "");
    out.length = j.value("length", 1.f);
    out.loop = j.value("loop", false);
    out.autoPlay = j.value("autoPlay", false);
    out.whenTrue = j.value("whenTrue", "");
    out.trigger = j.value("trigger", "");
    if (j.contains("events"))
        for (auto& e : j["events"]) {
            if (!e.is_object() || !e.contains("time")) ctx.fail("an event is {\"time\", ...binding}");
            AnimationEvent ev;
            ev.time = e["time"].get<float>();
            // The remaining keys of the event are the call itself, so the time is taken out of a
            // copy before the binding's own reader sees it.
            nlohmann::json binding = e;
            binding.erase("time");
            FieldCodec<OpBinding>::read(binding, ctx, ev.call);
            out.events.push_back(std::move(ev));
        }
    // begin and update fire events in list order, so the list has to be in time order. The sort is
    // not stable: events with equal times may end up in either order.
    std::sort(out.events.begin(), out.events.end(),
              [](auto& a, auto& b) { return a.time < b.time; });
    if (j.contains("positionKeys"))
        for (auto& k : j["positionKeys"]) {
            if (!k.is_array() || k.size() != 4) ctx.fail("a position key is [time, x, y, z]");
            out.positionKeys.push_back(
                {k[0].get<float>(), Vec3(k[1].get<float>(), k[2].get<float>(), k[3].get<float>())});
        }
}

void Animator::on_enable() {
    // playing_ and time_ outlive a disable, so a clip cut short by hiding goes on from where it
    // was instead of giving way to the autoPlay one.
    if (!playing_.empty()) return;
    for (auto& c : clips)
        if (c.autoPlay) {
            begin(c);
            break;
        }
}

void Animator::begin(const AnimationClip& clip) {
    playing_ = clip.name;
    time_ = 0;
    origin_ = transform().local_position();
    runtime().trace("animation", {{"object", object().name}, {"clip", clip.name}});
    // Events at time 0 have to fire here: update takes only those later than the time before its
    // step, which is 0 on the first one.
    for (auto& e : clip.events)
        if (e.time <= kSlack) e.call.invoke();
}

void Animator::play(const std::string& name) {
    for (auto& c : clips)
        if (c.name == name) return begin(c);
}

void Animator::set_bool(const std::string& name, bool value) {
    bools[name] = value;
    // Turning a parameter off only records it; a clip it started earlier plays on.
    if (!value) return;
    for (auto& c : clips)
        if (!c.whenTrue.empty() && c.whenTrue == name) return begin(c);
}

bool Animator::get_bool(const std::string& name) const {
    auto it = bools.find(name);
    return it != bools.end() && it->second;
}

void Animator::set_trigger(const std::string& name) {
    for (auto& c : clips)
        if (!c.trigger.empty() && c.trigger == name) return begin(c);
}

void Animator::update() {
    if (playing_.empty()) return;
    auto it = std::find_if(clips.begin(), clips.end(), [&](auto& c) { return c.name == playing_; });
    if (it == clips.end()) return;
    const AnimationClip& clip = *it;
    double before = time_;
    time_ += runtime().clock().delta_time_exact();
    // Copied before the events run, because an event may call play and overwrite playing_.
    // Carrying on would then apply the old clip's keys and end test to the new clip's time.
    std::string now_playing = playing_;
    // The span is open at its start and closed at its end, so neighbouring frames share no event.
    // A frame from 1.69 to 1.7 fires one authored at 1.7f, which is slightly above 1.7 but within
    // the slack, and the next frame's start excludes it.
    for (auto& e : clip.events)
        if (e.time > before + kSlack && e.time <= time_ + kSlack) {
            e.call.invoke();
            if (playing_ != now_playing) return;  // the event started another clip
        }
    if (!clip.positionKeys.empty()) {
        float t = std::min(static_cast<float>(time_), clip.length);
        // The last key's value holds once t is past every key, and the first key's before it. Keys
        // are searched as listed and are not sorted on reading, so they must be authored in rising
        // time. With x going from 0 at time 0 to 4 at time 2, t = 0.5 gives u = 0.25 and x = 1.
        Vec3 offset = clip.positionKeys.back().second;
        for (std::size_t i = 0; i < clip.positionKeys.size(); ++i) {
            auto& [kt, kv] = clip.positionKeys[i];
            if (t <= kt) {
                if (i == 0) {
                    offset = kv;
                } else {
                    auto& [pt, pv] = clip.positionKeys[i - 1];
                    float u = kt > pt ? (t - pt) / (kt - pt) : 1.f;
                    offset = pv + (kv - pv) * u;
                }
                break;
            }
        }
        transform().set_local_position(origin_ + offset);
    }
    if (time_ + kSlack >= clip.length) {
        if (clip.loop) {
            // The overshoot is kept so that loops do not drift: a clip of length 1 that reaches
            // 1.01 goes on from 0.01.
            time_ -= clip.length;
            transform().set_local_position(origin_);
        } else {
            playing_.clear();
        }
    }
}

void Animator::bind(Binder<Animator>& b) {
    b.field("clips", &Animator::clips);
}
QV_COMPONENT(Animator);

}  // namespace qv
