/*
 * Checks the sounds ClipSynth makes by their samples: how loud they are, how long they last and
 * which recipe a clip is given. Nothing is played, so the tests need no audio device.
 */
#include "apps/window/clip_synth.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/scene/assets.h"

namespace qv::window {
namespace {

// Samples per second; dividing a sample count by it gives the length in seconds.
constexpr int kRate = 22050;

TEST(ClipSynth, EveryRecipeIsAudibleAndNeverClips) {
    for (const auto& recipe : ClipSynth::recipes()) {
        const auto s = ClipSynth::make(recipe, 0, kRate);
        ASSERT_FALSE(s.empty()) << recipe;
        double energy = 0;
        float peak = 0;
        for (float v : s) {
            energy += static_cast<double>(v) * v;
            peak = std::max(peak, std::abs(v));
        }
        // The root mean square shows that the whole sound is audible, where a single loud sample
        // would be enough to raise the peak.
        EXPECT_GT(std::sqrt(energy / static_cast<double>(s.size())), 0.02) << recipe;
        EXPECT_LE(peak, 1.0f) << recipe;
    }
}

TEST(ClipSynth, LoopsLastWholeCyclesAndOneShotsTheirClipLength) {
    struct Case {
        const char* recipe;
        float asked;
        double expected_seconds;
    };
    // A loop may come out longer or shorter than asked: the siren gives 2.4 seconds for 2.0 and
    // 4.8 for 5.0. A click asked for 0 seconds still lasts 0.06, and a timeout of 100 is cut to
    // kMaxSeconds.
    for (const Case c :
         {Case{"siren", 2.0f, 2.4}, Case{"siren", 5.0f, 4.8}, Case{"engine", 1.4f, 1.0},
          Case{"music", 3.0f, 8.0}, Case{"coin", 0.5f, 0.5}, Case{"click", 0.0f, 0.06},
          Case{"timeout", 100.0f, ClipSynth::kMaxSeconds}}) {
        const auto s = ClipSynth::make(c.recipe, c.asked, kRate);
        // Allows two samples of rounding, about 0.09 milliseconds.
        EXPECT_NEAR(static_cast<double>(s.size()) / kRate, c.expected_seconds, 2.0 / kRate)
            << c.recipe << " asked " << c.asked;
    }
}

TEST(ClipSynth, PicksTheRecipeFromTheClipOrItsName) {
    struct Case {
        const char* name;
        const char* synth;
        const char* recipe;
    };
    // A synth value of "coin" wins over the name "Anything", an empty one leaves the choice to the
    // name, and "Horn", which matches no recipe, falls back to the plain tone.
    for (const Case c : {Case{"SirenLoop", "SirenLoop", "siren"}, Case{"Anything", "coin", "coin"},
                         Case{"ButtonClick", "", "click"}, Case{"MenuMusic", "MenuMusic", "music"},
                         Case{"TimeUp", "", "timeout"}, Case{"AeroplaneFlyby", "", "aeroplane"},
                         Case{"PaintSpray", "", "spray"}, Case{"Horn", "Horn", "tone"}}) {
        AudioClip clip;
        clip.name = c.name;
        clip.synth = c.synth;
        EXPECT_EQ(ClipSynth::recipe_for(clip), c.recipe) << c.name;
    }
}

}  // namespace
}  // namespace qv::window
