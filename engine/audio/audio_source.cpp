/*
 * Keeps a sound source's playing state and counters here and forwards sound to the runtime's audio
 * sink if there is one, so the state works without a sink too. Playback from play() to stop() is
 * known to the sink by the source's pointer. One-shots pass just a clip and a volume, and leave
 * playing_ alone.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"

namespace qv {

void AudioSource::awake() {
    if (playOnAwake) play();
}

void AudioSource::on_disable() {
    if (playing_) stop();
}

void AudioSource::play() {
    // A source whose object is hidden is silent, as it is once hidden (on_disable stops it):
    // a button that reaches every car of a mode must not start the hidden ones.
    if (!active_and_enabled()) return;
    // State and count change before the clip check, so a source without a clip counts as playing
    // until stop().
    playing_ = true;
    ++play_count_;
    started_at_ = runtime().clock().unscaled_time();
    if (!clip) return;
    runtime().trace("sound", {{"source", object().name}, {"clip", clip->name}, {"loop", loop}});
    if (auto* sink = runtime().audio()) {
        sink->play(this, *clip, mute ? 0.f : volume, loop);
        if (pitch != 1) sink->set_pitch(this, pitch);
    }
}

void AudioSource::play_one_shot(const AudioClipRef& c, float volume_scale) {
    if (!active_and_enabled()) return;
    ++one_shot_count_;
    if (!c) return;
    runtime().trace("sound", {{"source", object().name}, {"clip", c->name}, {"one_shot", true}});
    if (auto* sink = runtime().audio()) sink->play_one_shot(*c, mute ? 0.f : volume * volume_scale);
}

void AudioSource::stop() {
    if (!playing_) return;
    playing_ = false;
    if (auto* sink = runtime().audio()) sink->stop(this);
}

void AudioSource::set_volume(float v) {
    volume = v;
    if (auto* sink = runtime().audio()) sink->set_volume(this, mute ? 0.f : v);
}

void AudioSource::set_pitch(float p) {
    p = std::clamp(p, 0.25f, 4.f);
    if (p == pitch) return;
    pitch = p;
    // While stopped, the new pitch is just stored; the next play() hands it to the sink.
    if (auto* sink = runtime().audio(); sink && playing_) sink->set_pitch(this, p);
}

// A clip's end is worked out here, not recorded: playing_ stays true until stop(). An unlooped 2 s
// clip started at 10 s of unscaled time reports true before 12 s and false from then on.
bool AudioSource::is_playing() const {
    if (!playing_) return false;
    if (loop || !clip) return true;
    return runtime().clock().unscaled_time() - started_at_ < clip->length;
}

void AudioSource::play_clip_at_point(Runtime& rt, const AudioClipRef& c, const Vec3& position,
                                     float volume) {
    if (!c) return;
    rt.trace("sound", {{"clip", c->name}, {"at", {position.x, position.y, position.z}}});
    if (auto* sink = rt.audio()) sink->play_one_shot(*c, volume);
}

void AudioSource::bind(Binder<AudioSource>& b) {
    b.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute);
}
QV_COMPONENT(AudioSource);

}  // namespace qv
