#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "apps/common/game_app.h"
#include "apps/window/scene_reload.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "engine/ui/ui.h"
#include "tests/support/temp_folder.h"

// The window's reload of an edited scene, on the real runtime without a window: the scene file,
// a prefab it places, a broken save, F5, and a scene switch in between.
namespace qv::window {
namespace {

namespace fs = std::filesystem;

class SceneReloadTest : public ::testing::Test {
protected:
    SceneReloadTest() {
        write("build.json", R"({"scenes": ["First", "Second", "Services"]})");
        // Like the game's first scene: an object that makes itself kept for the whole run.
        write("scenes/Services.json",
              R"({"objects": [{"name": "Kept", "components": [{"type": "AppOpen"}]}]})");
        write("prefabs/Sign.json", R"({"name": "Sign", "components": [{"type": "Text", "text": "sign one"}]})");
        write("scenes/First.json", scene("title one"));
        write("scenes/Second.json", R"({"objects": [{"name": "Other"}]})");
        app::AppOptions options;
        options.content_dir = dir_ / "content";
        options.data_dir = dir_ / "data";
        game_ = std::make_unique<app::GameApp>(options);
        game_->start();
        reload_ = std::make_unique<SceneReload>(dir_ / "content");
    }
    ~SceneReloadTest() override { game_.reset(); }

    static std::string scene(const std::string& title) {
        return R"({"objects": [{"name": "Title", "components": [{"type": "Text", "text": ")" +
               title + R"("}]}, {"prefab": "Sign", "name": "Sign"}]})";
    }

    // Writes a content file; its time is set ahead, since a file system may keep whole seconds.
    void write(const std::string& file, const std::string& text) {
        fs::path p = dir_ / "content" / file;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        fs::last_write_time(p, fs::file_time_type::clock::now() + std::chrono::seconds(++edits_));
    }

    Runtime& rt() { return game_->runtime(); }
    std::string text_of(const std::string& object) {
        Object* o = rt().find_object(object);
        Text* t = o ? o->get_component<Text>() : nullptr;
        return t ? t->text : "(none)";
    }

    // Polls as the window does, a poll's interval after the last one, then plays a frame.
    std::optional<std::string> poll() {
        now_ += SceneReload::kPollSeconds;
        auto said = reload_->poll(rt(), now_);
        rt().frame(1.0 / 60);
        return said;
    }

    test_support::TempFolder dir_{"qv-reload"};
    int edits_ = 0;
    double now_ = 0;
    std::unique_ptr<app::GameApp> game_;
    std::unique_ptr<SceneReload> reload_;
};

TEST_F(SceneReloadTest, AnEditedSceneOrPrefabComesBackKeepingTheProgress) {
    ASSERT_EQ(rt().active_scene_name(), "First");
    // The first look is the baseline: the scene's file and the prefab.
    EXPECT_EQ(poll(), "watching the 2 files of First for edits (F5 reloads it)");
    rt().prefs().set_int("TotalCoins", 750);
    rt().set_time_scale(0);  // paused when the designer saves

    write("scenes/First.json", scene("title two"));
    EXPECT_EQ(poll(), "reloading First");
    EXPECT_EQ(rt().active_scene_name(), "First");
    EXPECT_EQ(text_of("Title"), "title two");
    EXPECT_EQ(rt().prefs().get_int("TotalCoins"), 750);
    EXPECT_EQ(rt().time_scale(), 1);
    EXPECT_EQ(poll(), std::nullopt);  // nothing changed since

    // The prefab is read again, not taken from the loader's cache.
    write("prefabs/Sign.json",
          R"({"name": "Sign", "components": [{"type": "Text", "text": "sign two"}]})");
    EXPECT_EQ(poll(), "reloading First");
    EXPECT_EQ(text_of("Sign"), "sign two");

    // A save with a mistake is reported and the scene on screen stays.
    write("scenes/First.json", R"({"objects": [{"name": "Title", "components": [{"type": "Txt"}]}]})");
    auto said = poll();
    ASSERT_TRUE(said.has_value());
    EXPECT_NE(said->find("not reloaded"), std::string::npos) << *said;
    EXPECT_NE(said->find("First.json"), std::string::npos) << *said;
    EXPECT_NE(said->find("unknown component type 'Txt'"), std::string::npos) << *said;
    EXPECT_EQ(text_of("Title"), "title two");

    // Mended, and F5 rather than waiting for the poll.
    write("scenes/First.json", scene("title three"));
    EXPECT_EQ(reload_->reload_now(rt()), "reloading First");
    rt().frame(1.0 / 60);
    EXPECT_EQ(text_of("Title"), "title three");
    EXPECT_EQ(poll(), std::nullopt);
}

TEST_F(SceneReloadTest, AnotherScenesFileDoesNotReloadTheCurrentOne) {
    ASSERT_NE(poll(), std::nullopt);  // the baseline
    write("scenes/Second.json", R"({"objects": [{"name": "Other2"}]})");
    EXPECT_EQ(poll(), std::nullopt);

    // The game moves on: the new scene's files are the baseline, and the old scene's are not
    // watched.
    rt().load_scene("Second");
    rt().frame(1.0 / 60);
    ASSERT_EQ(rt().active_scene_name(), "Second");
    EXPECT_EQ(poll(), "watching the 2 files of Second for edits (F5 reloads it)");
    write("scenes/First.json", scene("title two"));
    EXPECT_EQ(poll(), std::nullopt);
    write("scenes/Second.json", R"({"objects": [{"name": "Other3"}]})");
    EXPECT_EQ(poll(), "reloading Second");
    EXPECT_NE(rt().find_object("Other3"), nullptr);
}

TEST_F(SceneReloadTest, AScenePlacingAnObjectKeptForTheWholeRunIsNotDoubled) {
    rt().load_scene("Services");
    rt().frame(1.0 / 60);
    ASSERT_EQ(rt().active_scene_name(), "Services");
    ASSERT_NE(poll(), std::nullopt);  // the baseline
    write("scenes/Services.json",
          R"({"objects": [{"name": "Kept", "components": [{"type": "AppOpen"}]}, {"name": "New"}]})");
    auto said = poll();
    ASSERT_TRUE(said.has_value());
    EXPECT_NE(said->find("not reloaded: Services places 'Kept'"), std::string::npos) << *said;
    int kept = 0;
    for (Object* r : rt().roots()) kept += r->name == "Kept";
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(rt().find_object("New"), nullptr);
}

}  // namespace
}  // namespace qv::window
