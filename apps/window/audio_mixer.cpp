/*
 * Plays the engine's clips through SDL_mixer, synthesising each one's samples on first use. The
 * constructor opens a device and reads back its rate and channel count, and chunk() builds to that
 * format and caches the result for prepare, play and play_one_shot. playing_ ties a source to its
 * channel, which is how stop, set_volume and set_pitch find it; starting a sound on a channel
 * drops any older claim to it. Pitch is handled by an effect on SDL's audio thread, which reads
 * the channel's Pitched slot.
 */
#include "apps/window/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <SDL2/SDL.h>

#include "apps/window/clip_synth.h"

namespace qv::window {

namespace {

// SDL reads the driver hint while it initialises, so the hint is set first; null leaves the choice
// to SDL. A failed attempt leaves the audio subsystem released.
bool open_device(const char* driver) {
    if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) return true;
    // Undoes the init above, so that the next call can start the subsystem on another driver.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

// ALSA writes a page of errors to the console when it is asked for a card that is not there,
// so it is tried only where the kernel lists a sound card.
bool has_sound_card() {
    std::ifstream cards("/proc/asound/cards");
    std::string line;
    if (!cards || !std::getline(cards, line)) return false;
    return line.find("no soundcards") == std::string::npos;
}

}  // namespace

AudioMixer::AudioMixer() {
    bool opened = false;
    if (std::getenv("SDL_AUDIODRIVER")) {
        opened = open_device(nullptr);  // the player's own choice
    } else {
        // The sound servers answer quietly when they are not running; the card comes next. A
        // browser build has only its own.
        for (const char* driver : {"emscripten", "pipewire", "pulseaudio", "alsa"}) {
            if (std::string_view(driver) == "alsa" && !has_sound_card()) continue;
            if ((opened = open_device(driver))) break;
        }
    }
    if (opened) {
        const char* d = SDL_GetCurrentAudioDriver();
        device_ = d ? d : "default";
    } else {
        // No sound card (a server, a container): the dummy driver keeps the mixer's clock.
        if (!open_device("dummy")) return;
        // If even the dummy driver fails, open_ stays false and device_ keeps its initial "none".
        device_ = "none found, playing silently";
    }
    open_ = true;
    Uint16 format = 0;
    // The device may not run at the rate and channel count asked for. Raw chunks are not converted
    // when loaded, so chunk() must build them to these values.
    Mix_QuerySpec(&rate_, &format, &channels_);
    // SDL_mixer starts with 8 channels; raising it to kChannels matches the size of the
    // per-channel pitch arrays.
    Mix_AllocateChannels(kChannels);
}

AudioMixer::~AudioMixer() {
    if (!open_) return;
    // The order matters: every channel falls silent, the chunks are freed while the mixer is still
    // open, and only then is the device closed.
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int AudioMixer::volume_of(float v) {
    // 0.5 gives 64 of 128. The clamp matters below zero too, since Mix_Volume takes a negative
    // level as a query and changes nothing.
    return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
}

Mix_Chunk* AudioMixer::chunk(const AudioClip& clip) {
    if (!open_) return nullptr;
    const std::string key = clip.name + "|" + ClipSynth::recipe_for(clip);
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second;
    const auto mono = ClipSynth::make(ClipSynth::recipe_for(clip), clip.length, rate_);
    const int ch = std::max(1, channels_);
    // Mix_QuickLoad_RAW keeps the buffer, so it is allocated with SDL and freed with the chunk.
    const std::size_t bytes = mono.size() * static_cast<std::size_t>(ch) * sizeof(std::int16_t);
    // One second of stereo at 44100 Hz takes 44100 * 2 * 2 = 176400 bytes.
    auto* pcm = static_cast<std::int16_t*>(SDL_malloc(bytes));
    if (!pcm) return nullptr;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        const auto v = static_cast<std::int16_t>(std::clamp(mono[i], -1.f, 1.f) * 32000.f);
        for (int c = 0; c < ch; ++c)
            pcm[i * static_cast<std::size_t>(ch) + static_cast<std::size_t>(c)] = v;
    }
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm), static_cast<Uint32>(bytes));
    if (!chunk) {
        SDL_free(pcm);
        return nullptr;
    }
    chunk->allocated = 1;  // Mix_FreeChunk frees the samples too
    chunks_[key] = chunk;
    return chunk;
}

void AudioMixer::prepare(const AssetLibrary& assets) {
    for (const auto& name : assets.clip_names())
        if (auto clip = assets.clip(name)) chunk(*clip);
}

void AudioMixer::play(const void* source, const AudioClip& clip, float volume, bool loop) {
    // A source has one sound at a time. If no chunk or free channel is found below, the source is
    // left silent and without an entry in playing_.
    stop(source);
    Mix_Chunk* c = chunk(clip);
    if (!c) return;
    const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) return;
    // A sound that ran out leaves its channel marked as pitched. Clearing the mark makes set_pitch
    // register the effect afresh for the new chunk.
    unpitch(channel);
    channel_chunk_[channel] = c;
    // The channel may have belonged to a finished sound of another source.
    std::erase_if(playing_, [channel](const auto& kv) { return kv.second == channel; });
    // A channel keeps the level of its previous sound, so the volume is set on every play.
    Mix_Volume(channel, volume_of(volume));
    playing_[source] = channel;
}

void AudioMixer::play_one_shot(const AudioClip& clip, float volume) {
    Mix_Chunk* c = chunk(clip);
    if (!c) return;
    const int channel = Mix_PlayChannel(-1, c, 0);
    if (channel < 0) return;
    unpitch(channel);
    // Without this, stop() or set_volume() for the source that had the channel before would act on
    // this one-shot.
    std::erase_if(playing_, [channel](const auto& kv) { return kv.second == channel; });
    Mix_Volume(channel, volume_of(volume));
}

void AudioMixer::stop(const void* source) {
    auto it = playing_.find(source);
    if (it == playing_.end()) return;
    if (open_) {
        unpitch(it->second);
        Mix_HaltChannel(it->second);
    }
    playing_.erase(it);
}

void AudioMixer::unpitch(int channel) {
    if (channel < 0 || channel >= kChannels || !pitch_on_[static_cast<std::size_t>(channel)])
        return;
    Mix_UnregisterEffect(channel, &AudioMixer::pitch_effect);
    pitch_on_[static_cast<std::size_t>(channel)] = false;
}

// Runs on the audio thread and overwrites what the mixer put in the stream with samples read from
// the chunk at its own position, p.at.
void AudioMixer::pitch_effect(int channel, void* stream, int len, void* self) {
    auto& p = *static_cast<Pitched*>(self);
    (void)channel;
    auto* out = static_cast<std::int16_t*>(stream);
    const int ch = std::max(1, p.channels);
    const std::size_t frames = static_cast<std::size_t>(len) / sizeof(std::int16_t) /
                               static_cast<std::size_t>(ch);
    if (!p.pcm || p.frames < 2) return;
    const double step = p.pitch.load(std::memory_order_relaxed);
    const double n = static_cast<double>(p.frames);
    for (std::size_t f = 0; f < frames; ++f) {
        // At p.at = 10.25 the output is frame 10 plus a quarter of the step to frame 11. After the
        // last frame the neighbour is frame 0, which joins the loop.
        const auto i = static_cast<std::size_t>(p.at);
        const float k = static_cast<float>(p.at - static_cast<double>(i));
        const std::size_t j = (i + 1) % p.frames;
        for (int c = 0; c < ch; ++c) {
            const float a = p.pcm[i * static_cast<std::size_t>(ch) + static_cast<std::size_t>(c)];
            const float b = p.pcm[j * static_cast<std::size_t>(ch) + static_cast<std::size_t>(c)];
            out[f * static_cast<std::size_t>(ch) + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(a + (b - a) * k);
        }
        p.at += step;
        if (p.at >= n) p.at = std::fmod(p.at, n);
    }
}

void AudioMixer::set_pitch(const void* source, float pitch) {
    auto it = playing_.find(source);
    if (it == playing_.end() || !open_) return;
    const int channel = it->second;
    if (channel < 0 || channel >= kChannels) return;
    auto slot = static_cast<std::size_t>(channel);
    Pitched& p = pitched_[slot];
    if (!pitch_on_[slot]) {
        Mix_Chunk* c = channel_chunk_[channel];
        if (!c) return;
        p.pcm = reinterpret_cast<const std::int16_t*>(c->abuf);
        p.channels = std::max(1, channels_);
        p.frames = c->alen / sizeof(std::int16_t) / static_cast<std::size_t>(p.channels);
        p.at = 0;
        // The slot is filled before the effect is registered, because the audio thread may call it
        // straight away. Later calls change only the atomic pitch.
        p.pitch.store(pitch);
        if (Mix_RegisterEffect(channel, &AudioMixer::pitch_effect, nullptr, &p) == 0) return;
        pitch_on_[slot] = true;
    }
    p.pitch.store(pitch, std::memory_order_relaxed);
}

void AudioMixer::set_volume(const void* source, float volume) {
    auto it = playing_.find(source);
    if (it != playing_.end() && open_) Mix_Volume(it->second, volume_of(volume));
}

}  // namespace qv::window
