#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {
struct AudioClip;
}

namespace qv::window {

// The game's sounds, made at start-up rather than shipped: clicks, the coin chime, the siren
// loop, the engine, menu music, the time-out, spray, an aeroplane, the tyres' squeal and the
// barrier's scrape (loops the car pitches and fades), a crash, the countdown's tick and the
// win's fanfare. Samples are mono floats in -1..1.
class ClipSynth {
public:
    static constexpr int kMaxSeconds = 30;

    // The recipe names, in the order they are listed for `recipe_for`.
    static const std::vector<std::string>& recipes();
    // The clip's `synth` when it is a recipe name, else one guessed from its synth and clip
    // names ("SirenLoop" -> "siren"), else "tone".
    static std::string recipe_for(const AudioClip& clip);
    // `seconds` <= 0 takes the recipe's natural length. Loops ("siren", "engine", "music",
    // "aeroplane", "squeal") are cut to whole cycles so they repeat without a click.
    static std::vector<float> make(std::string_view recipe, float seconds, int sample_rate);
};

}  // namespace qv::window
