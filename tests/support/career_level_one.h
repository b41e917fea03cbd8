#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "apps/common/game_app.h"
#include "engine/prefs/preferences.h"
#include "tests/support/temp_folder.h"

namespace qv::test_support {

// The real content from a fresh install, past the consent step with its services up: the start
// of the tests that play the shipped game.
class RealContent : public ::testing::Test {
protected:
    explicit RealContent(std::string_view folder) : data_(folder) {
        app::AppOptions options;
        options.content_dir = std::filesystem::path(QV_SOURCE_DIR) / "content";
        options.data_dir = data_ / "data";
        game_ = std::make_unique<app::GameApp>(options);
        game_->start();
        rt().run_for(1.5);  // consent: the services come up
    }
    ~RealContent() override {
        game_->runtime().shutdown();
        game_.reset();
    }

    Runtime& rt() { return game_->runtime(); }

    TempFolder data_;  // declared first: it outlives the run
    std::unique_ptr<app::GameApp> game_;
};

// Career level 1 with the objective panel gone and the driving controls up: the stage of the
// tests that drive the real car by hand.
class CareerLevelOne : public RealContent {
protected:
    explicit CareerLevelOne(std::string_view folder) : RealContent(folder) {
        rt().prefs().set_int("LevelIndex", 1);
        rt().prefs().set_string("Mode", "PoliceCarMode");
        rt().load_scene("GamPlayPoliceCars");
        rt().run_for(6.5);  // the objective panel makes way for the driving controls
    }
};

}  // namespace qv::test_support
