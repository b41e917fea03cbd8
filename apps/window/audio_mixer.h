#pragma once

#include <map>
#include <memory>
#include <string>

#include <SDL2/SDL_mixer.h>

#include "engine/scene/runtime.h"

namespace qv::window {

// The sound of the window: the engine's AudioSink played through SDL2_mixer with clips
// synthesised at start-up (ClipSynth). Where there is no sound device it opens SDL's `dummy`
// driver instead, and if even that fails it stays silent; the game never notices.
class AudioMixer final : public AudioSink {
public:
    static constexpr int kChannels = 32;

    AudioMixer();
    ~AudioMixer() override;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // "pulseaudio", "none found, playing silently", "none".
    const std::string& device() const { return device_; }

    void play(const void* source, const AudioClip& clip, float volume, bool loop) override;
    void play_one_shot(const AudioClip& clip, float volume) override;
    void stop(const void* source) override;
    void set_volume(const void* source, float volume) override;

    // Makes the clips of the asset library now, so the first coin does not stutter.
    void prepare(const AssetLibrary& assets);

private:
    Mix_Chunk* chunk(const AudioClip& clip);
    static int volume_of(float v);

    bool open_ = false;
    std::string device_ = "none";
    int rate_ = 44100;
    int channels_ = 2;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<const void*, int> playing_;  // source -> channel
};

}  // namespace qv::window
