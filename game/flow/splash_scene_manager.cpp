/*
 * Runs the splash on two independent timers begun together in start: a routine that swaps the logo
 * for the loading view after 5 seconds, and a scheduled call that loads the scene at SceneIndex
 * after 10. The loading view therefore has about 5 seconds on screen. SplashLoad runs the logo
 * routine again and leaves the scene timer as it was.
 */
#include "game/flow/splash_scene_manager.h"

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "game/ads/remote_config_manager.h"

namespace qv::game {

void SplashSceneManager::start() {
    // The menu comes on its own timer, whatever the logo routine is doing by then.
    invoke(10.0, [this] { LoadNextScene(); });
    start_routine(LogoRoutine(5.0));
}

void SplashSceneManager::SplashLoad() {
    start_routine(LogoRoutine(5.0));
}

void SplashSceneManager::LoadNextScene() {
    runtime().load_scene(SceneIndex);
}

Routine SplashSceneManager::LogoRoutine(double wait) {
    FastLogo.with([](Object& o) { o.set_active(true); });
    co_await seconds(wait);
    FastLogo.with([](Object& o) { o.set_active(false); });
    Loading.with([](Object& o) { o.set_active(true); });
    // Asked for once, at this moment: if the remote flags have not been fetched yet, the call
    // shows nothing.
    RemoteConfigManager::instance(runtime()).with([](RemoteConfigManager& p) { p.ShowRectangle_Loading(); });
}

void SplashSceneManager::bind(Binder<SplashSceneManager>& b) {
    b.field("SceneIndex", &SplashSceneManager::SceneIndex)
        .field("FastLogo", &SplashSceneManager::FastLogo)
        .field("Loading", &SplashSceneManager::Loading)
        .op("SplashLoad", &SplashSceneManager::SplashLoad)
        .op("LoadNextScene", &SplashSceneManager::LoadNextScene)
        .validate([](SplashSceneManager& s) -> std::string {
            return s.SceneIndex < 0 ? "SceneIndex must be a build index (0 or more)" : "";
        });
}
QV_COMPONENT(SplashSceneManager);

}  // namespace qv::game
