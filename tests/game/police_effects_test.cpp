/*
 * Builds small scenes from JSON and steps through time to check the police light bar, siren
 * lights, head light and siren sound. PoliceTest registers the named sprites and provides the
 * light bar object; SirenTest adds a ready scene with two lights and the siren that drives them.
 * Timing tests sample the visible state at chosen moments, and load tests expect content that
 * cannot work to be refused with an error naming the component.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/render/render.h"
#include "game/vehicle/head_light.h"
#include "game/vehicle/police_flasher.h"
#include "game/vehicle/police_siren.h"
#include "game/vehicle/police_siren_sound.h"
#include "tests/game/props_fixture.h"

namespace qv::game {
namespace {

using testing::Json;
using testing::object;
using testing::PropsFixture;

class PoliceTest : public PropsFixture {
protected:
    // The scenes refer to sprites by name, so these must be registered before a test enters or
    // loads one; the constructor runs ahead of SetUp and the test body.
    PoliceTest() {
        for (const char* name : {"L0", "L1", "L2", "L3", "L4"}) {
            Sprite sprite;
            sprite.name = name;
            rt().assets().add_sprite(sprite);
        }
    }
    static Json flasher(Json sprites, bool with_renderer = true) {
        Json comps = Json::array();
        if (with_renderer) comps.push_back({{"type", "SpriteRenderer"}});
        comps.push_back({{"type", "PoliceFlasher"}, {"lightSprites", std::move(sprites)}});
        return object("Bar", true, comps);
    }
    std::string picture() {
        auto s = comp<SpriteRenderer>("Bar").sprite;
        return s ? s->name : "";
    }
};

// Each picture for 0.5 s from the scene start; the fourth and fifth never show.
TEST_F(PoliceTest, FlasherCyclesThroughTheFirstThreePicturesOnly) {
    enter({flasher({"L0", "L1", "L2", "L3", "L4"})});
    // The first sample is taken before any time passes, and nine more follow 0.5 s apart. Ten
    // samples cover the cycle of three pictures three times and show it starting over.
    std::vector<std::string> seen{picture()};
    for (int i = 0; i < 9; ++i) {
        seconds(0.5);
        seen.push_back(picture());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"L0", "L1", "L2", "L0", "L1", "L2", "L0", "L1", "L2",
                                              "L0"}));
}

TEST_F(PoliceTest, FlasherContentThatCannotWorkIsRefusedAtLoad) {
    struct Row {
        const char* name;
        Json scene;
        const char* message;
    };
    const Row rows[] = {
        {"TwoPictures", {flasher({"L0", "L1"})}, "at least 3"},
        {"NoRenderer", {flasher({"L0", "L1", "L2"}, false)}, "SpriteRenderer"},
        {"RendererOnAnotherObject",
         {object("Other", true, {{{"type", "SpriteRenderer"}}}),
          flasher({"L0", "L1", "L2"}, false)},
         "SpriteRenderer"},
    };
    for (const Row& r : rows) {
        std::string error = load_error(r.scene);
        EXPECT_NE(error.find("PoliceFlasher"), std::string::npos) << r.name << ": " << error;
        EXPECT_NE(error.find(r.message), std::string::npos) << r.name << ": " << error;
    }
    // The smallest valid content loads with no error, so the refusals above come from what each
    // row lacks.
    EXPECT_EQ(load_error({flasher({"L0", "L1", "L2"})}), "");
}

class SirenTest : public PoliceTest {
protected:
    void SetUp() override {
        enter({object("Red"), object("Blue"),
               object("Siren", true,
                      {{{"type", "PoliceSiren"}, {"redlight", "Red"}, {"bluelight", "Blue"}}})});
    }
    std::string lights() {
        return std::string(shown("Red") ? "R" : "-") + (shown("Blue") ? "B" : "-");
    }
};

TEST_F(SirenTest, FirstSwitchesAtPointTwoAndPointFour) {
    struct Row {
        double at;
        const char* lights;
    };
    // Authored state (both on) until 0.2 s; then blue, red, blue... every 0.2 s.
    const Row rows[] = {{0.15, "RB"}, {0.25, "-B"}, {0.35, "-B"}, {0.45, "R-"},
                        {0.65, "-B"}, {0.85, "R-"}, {1.05, "-B"}};
    // Each sample lies 0.05 s away from a switch, so a small shift in when a switch lands does not
    // matter. Times count from the scene start, so the rows must stay in rising order.
    for (const Row& r : rows) {
        until(r.at);
        EXPECT_EQ(lights(), r.lights) << "at " << r.at << " s";
    }
}

TEST_F(SirenTest, KeepsOneLoopAndStopsForGoodWhenHidden) {
    seconds(2);
    // About ten switches have happened by now; a count of 1 shows that the siren does not pile up
    // a new routine for each.
    EXPECT_EQ(rt().scheduler().routine_count(), 1u);
    obj("Siren").set_active(false);
    // Read after hiding, then compared 2 s after showing again: the routine ends with the object
    // and is not restarted.
    std::string frozen = lights();
    obj("Siren").set_active(true);
    seconds(2);
    EXPECT_EQ(lights(), frozen);
    EXPECT_EQ(rt().scheduler().routine_count(), 0u);
}

TEST_F(SirenTest, StopsWhileTimeIsStopped) {
    seconds(0.25);
    rt().set_time_scale(0);
    // A running siren would switch 25 times here, from 0.4 s to 5.2 s, and end on "R-", so an
    // unchanged "-B" proves it stood still.
    seconds(5);
    EXPECT_EQ(lights(), "-B");
}

TEST_F(PoliceTest, HeadLightIsOnForAFifthOfASecondInEveryTwoPointTwo) {
    enter({object("Lamp", true, {{{"type", "Light"}}, {{"type", "HeadLight"}}})});
    auto on = [&] { return comp<Light>("Lamp").enabled(); };
    struct Row {
        double at;
        bool lit;
    };
    // Lit from 0 to 0.2 s, dark for 2 s, lit again from 2.2 to 2.4 s and from 4.4 s. Samples fall
    // on either side of these switches.
    const Row rows[] = {{0.1, true},  {0.25, false}, {2.15, false},
                        {2.25, true}, {2.45, false}, {4.45, true}};
    EXPECT_TRUE(on());
    for (const Row& r : rows) {
        until(r.at);
        EXPECT_EQ(on(), r.lit) << "at " << r.at << " s";
    }
}

TEST_F(PoliceTest, HeadLightWithoutALightIsRefusedAtLoad) {
    std::string error = load_error({object("Lamp", true, {{{"type", "HeadLight"}}})});
    EXPECT_NE(error.find("HeadLight"), std::string::npos) << error;
    EXPECT_NE(error.find("Light"), std::string::npos) << error;
}

TEST_F(PoliceTest, ToggleSirenTwiceStartsThenStops) {
    enter({object("Horn", true, {{{"type", "AudioSource"}, {"loop", true}}}),
           object("Button", true, {{{"type", "PoliceSirenSound"}, {"sirenSound", "Horn"}}})});
    auto& siren = comp<PoliceSirenSound>("Button");
    auto& horn = comp<AudioSource>("Horn");
    siren.ToggleSiren();
    EXPECT_TRUE(siren.isSirenOn);
    EXPECT_TRUE(horn.is_playing());
    EXPECT_EQ(horn.play_count(), 1);
    siren.ToggleSiren();
    EXPECT_FALSE(siren.isSirenOn);
    EXPECT_FALSE(horn.is_playing());
    EXPECT_EQ(horn.play_count(), 1);
}

// One siren button reaches the siren of every car of the mode, the hidden cars of other levels
// too: only the car that is shown sounds, and a car shown later stays silent until toggled.
TEST_F(PoliceTest, OnlyTheShownCarsSirenSounds) {
    auto car = [](const std::string& name, bool shown) {
        return object(name, shown,
                      {{{"type", "AudioSource"}, {"loop", true}},
                       {{"type", "PoliceSirenSound"}, {"sirenSound", name}}});
    };
    // Covers both ways to be hidden: OtherLevel is off itself, while Nested is on but sits under a
    // parent that is off.
    enter({car("Driven", true), car("OtherLevel", false),
           {{"name", "HiddenLevel"},
            {"active", false},
            {"children", {car("Nested", true)}}}});
    for (const char* name : {"Driven", "OtherLevel", "Nested"})
        comp<PoliceSirenSound>(name).ToggleSiren();
    int sounding = 0;
    for (const char* name : {"Driven", "OtherLevel", "Nested"})
        sounding += comp<AudioSource>(name).is_playing() ? 1 : 0;
    EXPECT_EQ(sounding, 1);
    EXPECT_TRUE(comp<AudioSource>("Driven").is_playing());
    obj("OtherLevel").set_active(true);
    // One frame gives a sound that starts on showing the chance to do so before the check.
    frames(1);
    EXPECT_FALSE(comp<AudioSource>("OtherLevel").is_playing());
}

}  // namespace
}  // namespace qv::game
