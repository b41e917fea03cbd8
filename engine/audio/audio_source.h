#pragma once

#include "engine/core/math.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"

namespace qv {

template <class T>
class Binder;

// A sound source. Headless it keeps its state (playing, volume) for tests and the trace; the
// window's mixer plays it.
class AudioSource : public Component {
public:
    AudioClipRef clip;
    float volume = 1;
    float pitch = 1;  // playing speed: 2 an octave up (an engine revving), 0.5 one down
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    void awake() override;
    void on_disable() override;

    void play();
    void play_one_shot(const AudioClipRef& clip, float volume_scale = 1);
    void stop();
    void set_volume(float v);
    // Changes the pitch of what this source plays, at once (clamped to 0.25..4).
    void set_pitch(float p);
    bool is_playing() const;
    int play_count() const { return play_count_; }
    int one_shot_count() const { return one_shot_count_; }

    // A one-shot sound at a point, not tied to any source.
    static void play_clip_at_point(Runtime& rt, const AudioClipRef& clip, const Vec3& position,
                                   float volume = 1);

    static void bind(Binder<AudioSource>& b);

private:
    bool playing_ = false;
    double started_at_ = 0;
    int play_count_ = 0;
    int one_shot_count_ = 0;
};

}  // namespace qv
