#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/common/game_app.h"
#include "game/ads/adsmanager.h"
#include "game/ads/remote_config_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/menu/main_menu_handler.h"
#include "game/progress/unlock_manager.h"
#include "game/services/firebase_initializer.h"
#include "tests/support/temp_folder.h"

namespace qv::game {
namespace {

namespace fs = std::filesystem;

// The simulator's `restart` ends a run as a killed process would and starts a new one on the
// same data folder. The new run must not see anything of the old one but the stored progress:
// no unlocked items beyond what the store holds, no published `instance`.
TEST(RunStateTest, ARestartedRunStartsWithAnEmptyRegistryAndNoInstances) {
    const test_support::TempFolder data("qv-run-state");
    app::AppOptions options;
    options.content_dir = fs::path(QV_SOURCE_DIR) / "content";
    options.data_dir = data.path();

    auto first = std::make_unique<app::GameApp>(options);
    first->start();
    Runtime& old_run = first->runtime();
    old_run.run_for(16.0);  // consent, splash, into the menu
    ASSERT_EQ(old_run.active_scene_name(), "MainMenu");
    EXPECT_TRUE(RemoteConfigManager::instance(old_run));
    EXPECT_TRUE(Adsmanager::instance(old_run));
    EXPECT_TRUE(MainMenuHandler::instance(old_run));
    UnlockManager::UnlockItem(old_run, "ObjectUnlocked7");  // bought, never saved
    first->abandon();
    first.reset();

    app::GameApp second(options);
    Runtime& new_run = second.runtime();
    EXPECT_TRUE(UnlockManager::GetUnlockedItems(new_run).empty());
    EXPECT_FALSE(RemoteConfigManager::instance(new_run));
    EXPECT_FALSE(Adsmanager::instance(new_run));
    EXPECT_FALSE(FirebaseInitializer::instance(new_run));
    EXPECT_FALSE(MainMenuHandler::instance(new_run));
    EXPECT_FALSE(GameManager::instance(new_run));
    second.start();
    new_run.run_for(16.0);
    ASSERT_EQ(new_run.active_scene_name(), "MainMenu");
    EXPECT_FALSE(UnlockManager::IsItemUnlocked(new_run, "ObjectUnlocked7"));
    second.runtime().shutdown();
}

}  // namespace
}  // namespace qv::game
