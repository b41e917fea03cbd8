#pragma once

#include <array>
#include <atomic>
#include <cstdint>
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
    // A pitched source's channel plays its chunk through an effect that reads the samples at
    // `pitch` times their rate, looping where the chunk loops.
    void set_pitch(const void* source, float pitch) override;

    // Makes the clips of the asset library now, so the first coin does not stutter.
    void prepare(const AssetLibrary& assets);

private:
    Mix_Chunk* chunk(const AudioClip& clip);
    static int volume_of(float v);
    // What the pitch effect of one channel reads; the audio thread reads it while it plays.
    struct Pitched {
        const std::int16_t* pcm = nullptr;
        std::size_t frames = 0;
        int channels = 2;
        double at = 0;  // the frame the next output frame is read from
        std::atomic<float> pitch{1};
    };
    static void pitch_effect(int channel, void* stream, int len, void* self);
    void unpitch(int channel);

    bool open_ = false;
    std::string device_ = "none";
    int rate_ = 44100;
    int channels_ = 2;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<const void*, int> playing_;  // source -> channel
    std::map<int, Mix_Chunk*> channel_chunk_;
    std::array<Pitched, kChannels> pitched_;
    std::array<bool, kChannels> pitch_on_{};
};

}  // namespace qv::window
