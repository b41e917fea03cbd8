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

bool open_device(const char* driver) {
    if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) return true;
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
        device_ = "none found, playing silently";
    }
    open_ = true;
    Uint16 format = 0;
    Mix_QuerySpec(&rate_, &format, &channels_);
    Mix_AllocateChannels(kChannels);
}

AudioMixer::~AudioMixer() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int AudioMixer::volume_of(float v) {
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
    stop(source);
    Mix_Chunk* c = chunk(clip);
    if (!c) return;
    const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) return;
    // The channel may have belonged to a finished sound of another source.
    std::erase_if(playing_, [channel](const auto& kv) { return kv.second == channel; });
    Mix_Volume(channel, volume_of(volume));
    playing_[source] = channel;
}

void AudioMixer::play_one_shot(const AudioClip& clip, float volume) {
    Mix_Chunk* c = chunk(clip);
    if (!c) return;
    const int channel = Mix_PlayChannel(-1, c, 0);
    if (channel < 0) return;
    std::erase_if(playing_, [channel](const auto& kv) { return kv.second == channel; });
    Mix_Volume(channel, volume_of(volume));
}

void AudioMixer::stop(const void* source) {
    auto it = playing_.find(source);
    if (it == playing_.end()) return;
    if (open_) Mix_HaltChannel(it->second);
    playing_.erase(it);
}

void AudioMixer::set_volume(const void* source, float volume) {
    auto it = playing_.find(source);
    if (it != playing_.end() && open_) Mix_Volume(it->second, volume_of(volume));
}

}  // namespace qv::window
