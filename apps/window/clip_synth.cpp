/*
 * Computes every sound from formulas, as mono float samples, with no audio files. recipe_for
 * settles which recipe a clip means, and make turns that name, a length and a rate into a sample
 * count and calls one generator. A generator fills its samples in order from the time i / rate and
 * keeps no state between calls, so equal arguments give equal sounds. For several looping recipes
 * make first rounds the length to whole periods, so the periods given there must agree with the
 * frequencies inside the generators.
 */
#include "apps/window/clip_synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "engine/scene/assets.h"

namespace qv::window {

namespace {

constexpr double kTau = 6.283185307179586;

// A tiny deterministic noise source: the sounds are the same on every run.
class Noise {
public:
    float next() {
        // The unsigned arithmetic wraps at 32 bits by design, which is what keeps the sequence
        // going.
        state_ = state_ * 1664525u + 1013904223u;
        // Takes the upper 24 bits, which vary better than the low ones and fit a float exactly.
        // The result runs from -1 to just under 1.
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24) * 2.f - 1.f;
    }

private:
    // Each generator makes its own Noise, so one sound's samples do not depend on which others
    // were made before it.
    std::uint32_t state_ = 22222u;
};

// Rises in a straight line from 0 to 1 over the attack, then falls to 0 at `length`. With an
// attack of 0.01 and a length of 0.5, both t = 0.005 and t = 0.255 give 0.5. The 1e-6 keeps the
// division valid when the length is no longer than the attack.
float envelope(double t, double attack, double length) {
    if (t < attack) return static_cast<float>(t / attack);
    return static_cast<float>(std::max(0.0, 1.0 - (t - attack) / std::max(1e-6, length - attack)));
}

// Whole periods of `period` seconds closest to `seconds`, at least one.
double whole_cycles(double seconds, double period) {
    // 3.1 s with a period of 1.2 s is 2.58 periods, so it becomes 3 periods, 3.6 s. 0.4 s would
    // round to none and is raised to one, 1.2 s.
    return std::max(1.0, std::round(seconds / period)) * period;
}

std::vector<float> click(int n, int rate) {
    std::vector<float> s(static_cast<std::size_t>(n));
    Noise noise;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // At the default length of 0.06 s this has fallen to exp(-5.4), about 0.005, so the cut at
        // the end is not heard.
        const float decay = static_cast<float>(std::exp(-t * 90));
        s[static_cast<std::size_t>(i)] =
            decay * (0.5f * static_cast<float>(std::sin(kTau * 1800 * t)) + 0.3f * noise.next());
    }
    return s;
}

// A chime: two struck bell notes (B5, then E6), each a sine with a quieter inharmonic partial
// that dies away faster, as a small bell's does.
std::vector<float> coin(int n, int rate) {
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0;
        for (auto [start, f] : {std::pair{0.0, 988.0}, std::pair{0.07, 1319.0}}) {
            if (t < start) continue;
            const double u = t - start;
            const double strike = std::min(1.0, u / 0.002);
            // Each note peaks below 0.3 + 0.12 = 0.42, so the two together stay under 1 and are
            // not clipped when the mixer converts them.
            v += strike * (0.3 * std::exp(-u * 9) * std::sin(kTau * f * u) +
                           0.12 * std::exp(-u * 22) * std::sin(kTau * f * 2.76 * u));
        }
        s[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    return s;
}

// Tyres sliding: a band of noise around 1.5 kHz (two one-pole filters) with a whine that
// wavers, cut to whole wavers so it loops; pitched up and down by the car as it slides.
std::vector<float> squeal(int n, int rate) {
    std::vector<float> s(static_cast<std::size_t>(n));
    Noise noise;
    float low = 0, lower = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        low += 0.35f * (noise.next() - low);
        // Smoothing the already smoothed noise again leaves only its slow part; `low - lower`
        // below then removes that part and keeps the middle band.
        lower += 0.08f * (low - lower);
        // The sine inside the phase swings the pitch by 192 Hz either side of 1150 Hz, four times
        // a second. That gives the 0.25 s period to which make rounds the length.
        const double whine = std::sin(kTau * (1150 * t + 12 * std::sin(kTau * 4 * t) / kTau * 4));
        s[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * (low - lower) + 0.18 * whine);
    }
    return s;
}

// Metal on concrete: rough noise with crackles at random moments, looped.
std::vector<float> scrape(int n, int rate) {
    std::vector<float> s(static_cast<std::size_t>(n));
    Noise noise;
    float low = 0, crackle = 0;
    for (int i = 0; i < n; ++i) {
        low += 0.2f * (noise.next() - low);
        const float r = noise.next();
        // Noise passes 0.996 about once in 500 samples, roughly 88 crackles a second at 44100 Hz.
        // Each then halves in about 138 samples, 3 ms.
        if (r > 0.996f) crackle = 1;
        crackle *= 0.995f;
        s[static_cast<std::size_t>(i)] = 0.45f * low + 0.35f * crackle * noise.next();
    }
    return s;
}

// A hit: a low thump that drops in pitch under a burst of noise, both dying fast.
std::vector<float> crash(int n, int rate) {
    std::vector<float> s(static_cast<std::size_t>(n));
    Noise noise;
    float low = 0;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The pitch falls from 135 Hz towards 45 Hz, so the phase is summed step by step.
        // Multiplying the current frequency by t would bend the pitch further than intended.
        phase += (45 + 90 * std::exp(-t * 12)) / rate;
        low += 0.3f * (noise.next() - low);
        const double thump = 0.6 * std::exp(-t * 9) * std::sin(kTau * phase);
        // The raw noise dies about twice as fast as the smoothed noise, so the hit starts bright
        // and turns dull.
        const double burst = 0.55 * std::exp(-t * 14) * low + 0.25 * std::exp(-t * 30) * noise.next();
        s[static_cast<std::size_t>(i)] = static_cast<float>(thump + burst);
    }
    return s;
}

// A countdown's tick: a short woodblock-like knock at 1.2 kHz.
std::vector<float> tick(int n, int rate) {
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        s[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 * std::exp(-t * 60) * std::sin(kTau * 1200 * t));
    }
    return s;
}

// The win: a rising major arpeggio (C5 E5 G5) held on a bright C6 chord.
std::vector<float> win(int n, int rate) {
    std::vector<float> s(static_cast<std::size_t>(n));
    const double notes[4] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0;
        for (int k = 0; k < 4; ++k) {
            const double start = 0.12 * k;
            if (t < start) continue;
            const double u = t - start;
            // The first three notes die quickly, while the last, which starts at 0.36 s, fades
            // about three times more slowly and carries the ending.
            const double decay = k < 3 ? std::exp(-u * 5) : std::exp(-u * 1.6);
            const double f = notes[k];
            v += 0.16 * decay * std::min(1.0, u / 0.01) *
                 (std::sin(kTau * f * u) + 0.35 * std::sin(kTau * 2 * f * u));
        }
        s[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    return s;
}

std::vector<float> sweep(int n, int rate, double low, double high, double period, float amp) {
    std::vector<float> s(static_cast<std::size_t>(n));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Goes smoothly from 0 to 1 and back once a period. For the siren that is 650 Hz at the
        // start, 1350 Hz at 0.6 s and 650 Hz again at 1.2 s. The average of 1000 Hz makes 1200
        // whole cycles, so the wave meets itself at the loop.
        const double u = 0.5 - 0.5 * std::cos(kTau * t / period);
        phase += (low + (high - low) * u) / rate;
        s[static_cast<std::size_t>(i)] = amp * static_cast<float>(std::sin(kTau * phase));
    }
    return s;
}

std::vector<float> engine(int n, int rate) {
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // A ramp from -1 to 1, 55 times a second. The rumble adds sines an octave above and below
        // it, and the tremolo moves the loudness between 0.6 and 1 five times a second.
        const double saw = 2 * std::fmod(55 * t, 1.0) - 1;
        const double rumble = std::sin(kTau * 110 * t) * 0.4 + std::sin(kTau * 27.5 * t) * 0.3;
        const double tremolo = 0.8 + 0.2 * std::sin(kTau * 5 * t);
        s[static_cast<std::size_t>(i)] = static_cast<float>(0.35 * tremolo * (saw * 0.5 + rumble));
    }
    return s;
}

std::vector<float> music(int n, int rate) {
    // A calm four-chord arpeggio at 120 beats a minute, eighth notes.
    static const double chords[4][3] = {{261.63, 329.63, 392.00},
                                        {220.00, 261.63, 329.63},
                                        {174.61, 220.00, 261.63},
                                        {196.00, 246.94, 293.66}};
    std::vector<float> s(static_cast<std::size_t>(n));
    const double step = 0.25;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const int k = static_cast<int>(t / step);
        const double local = t - k * step;
        // A chord lasts 8 steps of 0.25 s, so the four take the 8 s that make uses as the period.
        // Step 14 falls in the second chord, takes its third note, 329.63 Hz, and doubles it
        // because the last two steps of a chord play an octave up.
        const auto& chord = chords[(k / 8) % 4];
        const double f = chord[k % 3] * ((k % 8) >= 6 ? 2 : 1);
        const double env = std::exp(-local * 9);
        // The chord's root an octave down. It has no envelope, so it sounds on under the plucked
        // notes.
        const double bass = 0.15 * std::sin(kTau * chord[0] / 2 * t);
        s[static_cast<std::size_t>(i)] =
            static_cast<float>(0.3 * env * std::sin(kTau * f * t) + bass);
    }
    return s;
}

std::vector<float> timeout(int n, int rate) {
    std::vector<float> s(static_cast<std::size_t>(n));
    const double len = static_cast<double>(n) / rate;
    const double note = len / 3;
    const double freqs[3] = {660, 550, 440};
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // With the default 0.9 s each note lasts 0.3 s, so t = 0.65 is 0.05 s into the third. The
        // limit of 2 keeps rounding near the end from indexing past freqs.
        const int k = std::min(2, static_cast<int>(t / note));
        const double local = t - k * note;
        // The envelope starts again for each note and reaches silence at its end, which hides the
        // jump in frequency.
        s[static_cast<std::size_t>(i)] =
            static_cast<float>(0.45 * envelope(local, 0.01, note) * std::sin(kTau * freqs[k] * t));
    }
    return s;
}

std::vector<float> hiss(int n, int rate, double smooth, float amp, double drone) {
    std::vector<float> s(static_cast<std::size_t>(n));
    Noise noise;
    float low = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // `smooth` is the share of the way moved towards each new noise value: 0.6 keeps a bright
        // hiss, 0.05 leaves mostly a low rumble. A drone of 0 adds no tone.
        low += static_cast<float>(smooth) * (noise.next() - low);
        const double tone =
            drone > 0 ? 0.25 * std::sin(kTau * drone * t) + 0.15 * std::sin(kTau * drone * 2 * t)
                      : 0;
        s[static_cast<std::size_t>(i)] = static_cast<float>(amp * low + tone);
    }
    // Fade the seam: the last and first few milliseconds meet at silence.
    const int fade = std::min(n / 4, rate / 200);
    // At 44100 Hz the fade is 220 samples, 5 ms. The limit of n / 4 keeps the two ramps apart in a
    // short clip, and below 4 samples the fade is 0 and the loop does not run, so nothing is
    // divided by zero.
    for (int i = 0; i < fade; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(fade);
        s[static_cast<std::size_t>(i)] *= g;
        s[static_cast<std::size_t>(n - 1 - i)] *= g;
    }
    return s;
}

std::vector<float> tone(int n, int rate) {
    std::vector<float> s(static_cast<std::size_t>(n));
    const double len = static_cast<double>(n) / rate;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        s[static_cast<std::size_t>(i)] =
            static_cast<float>(0.3 * envelope(t, 0.01, len) * std::sin(kTau * 440 * t));
    }
    return s;
}

}  // namespace

// A name added here needs a branch in make as well, or it will sound as the plain tone. The list
// is built on the first call and the reference stays valid afterwards.
const std::vector<std::string>& ClipSynth::recipes() {
    static const std::vector<std::string> names{
        "click", "coin",  "siren", "engine", "music", "timeout", "spray", "aeroplane",
        "squeal", "scrape", "crash", "tick", "win", "tone"};
    return names;
}

// A `synth` that names a recipe exactly, case included, is used as it is. Otherwise the lowered
// text of `synth` and the clip's name is searched for the words in the table.
std::string ClipSynth::recipe_for(const AudioClip& clip) {
    const auto& known = recipes();
    if (std::find(known.begin(), known.end(), clip.synth) != known.end()) return clip.synth;
    // The asset list names the recipe after the clip when it gives none ("SirenLoop").
    std::string name;
    for (char c : clip.synth + " " + clip.name)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The first entry found wins, so the order decides between words: "GameOverMusic" becomes
    // music because that row stands before "over". The short "win" comes last, so "CrashWindow" is
    // still a crash.
    static const std::pair<const char*, const char*> guesses[] = {
        {"click", "click"},     {"button", "click"},    {"coin", "coin"},     {"siren", "siren"},
        {"engine", "engine"},   {"motor", "engine"},    {"music", "music"},   {"menu", "music"},
        {"timeout", "timeout"}, {"time", "timeout"},    {"over", "timeout"},  {"spray", "spray"},
        {"paint", "spray"},     {"plane", "aeroplane"}, {"aero", "aeroplane"},
        {"skid", "squeal"},     {"squeal", "squeal"},   {"scrape", "scrape"}, {"crash", "crash"},
        {"impact", "crash"},    {"tick", "tick"},       {"win", "win"}};
    for (auto& [part, recipe] : guesses)
        if (name.find(part) != std::string::npos) return recipe;
    return "tone";
}

std::vector<float> ClipSynth::make(std::string_view recipe, float seconds, int sample_rate) {
    // The floor also keeps a zero or negative rate out of the divisions by `rate` in the
    // generators.
    const int rate = std::max(8000, sample_rate);
    // A length of zero or less means the recipe's own default; a longer wish is cut to
    // kMaxSeconds.
    auto natural = [&](double d) {
        return seconds > 0 ? std::min<double>(seconds, kMaxSeconds) : d;
    };
    // At least one sample, so no generator is given an empty buffer or a note of zero length.
    auto count = [&](double len) { return std::max(1, static_cast<int>(len * rate)); };
    if (recipe == "click") return click(count(natural(0.06)), rate);
    if (recipe == "coin") return coin(count(natural(0.35)), rate);
    if (recipe == "siren")
        return sweep(count(whole_cycles(natural(2.4), 1.2)), rate, 650, 1350, 1.2, 0.4f);
    // Rounding comes after the cut to kMaxSeconds, so a looping recipe can come out longer than
    // asked: music wanted for 3 s still lasts one full round of 8 s.
    if (recipe == "engine") return engine(count(whole_cycles(natural(1.0), 1.0)), rate);
    if (recipe == "music") return music(count(whole_cycles(natural(8.0), 8.0)), rate);
    if (recipe == "timeout") return timeout(count(natural(0.9)), rate);
    if (recipe == "spray") return hiss(count(natural(1.0)), rate, 0.6, 0.5f, 0);
    if (recipe == "squeal") return squeal(count(whole_cycles(natural(1.0), 0.25)), rate);
    if (recipe == "scrape") return scrape(count(natural(1.0)), rate);
    if (recipe == "crash") return crash(count(natural(0.6)), rate);
    if (recipe == "tick") return tick(count(natural(0.08)), rate);
    if (recipe == "win") return win(count(natural(1.6)), rate);
    // Whole seconds hold whole cycles of the 90 Hz drone and its octave; the fade in hiss covers
    // the noise, which has no period to match.
    if (recipe == "aeroplane")
        return hiss(count(whole_cycles(natural(2.0), 1.0)), rate, 0.05, 0.6f, 90);
    // Serves "tone" and also any name that matched no branch above, so make returns a sound for
    // every input.
    return tone(count(natural(0.5)), rate);
}

}  // namespace qv::window
