/*
 * Freezes the game behind a pause panel and lets it go again, with a separate operation that hides
 * a list of objects. Pausing and resuming test the time scale they find, so each acts only on the
 * value the other leaves.
 */
#include "game/gameplay/level_pause_script.h"

#include "engine/scene/runtime.h"
#include "game/ads/remote_config_manager.h"

namespace qv::game {

void LevelPauseScript::PauseMenuFun() {
    // A scene running at 0.5 is not stopped: it goes on behind the panel, and the resume finds no
    // 0 to undo.
    if (runtime().time_scale() == 1.0) runtime().set_time_scale(0);
    if (Object* p = PauseMenu.get()) p->set_active(true);
    // The panel must stay usable whatever the ad side does.
    try {
        RemoteConfigManager::instance(runtime()).with([](RemoteConfigManager& p) {
            p.Show_Admob_Interstitial_Pause();
            p.ShowRectangle_Pause();
        });
    } catch (const std::exception& e) {
        runtime().log().error(std::string("LevelPauseScript: pause ads failed: ") + e.what());
    } catch (...) {
        // Catches what is not a std::exception and so has no text to log.
        runtime().log().error("LevelPauseScript: pause ads failed");
    }
}

void LevelPauseScript::ResumeMenuFun() {
    if (runtime().time_scale() == 0.0) runtime().set_time_scale(1);
    if (Object* p = PauseMenu.get()) p->set_active(false);
    RemoteConfigManager::instance(runtime()).with([](RemoteConfigManager& p) { p.HideRectangle(); });
}

void LevelPauseScript::ObjectivePanel() {
    for (const auto& o : Obj_Button)
        if (Object* obj = o.get()) obj->set_active(false);
}

void LevelPauseScript::QuitFunction() {
    runtime().quit();
}

void LevelPauseScript::bind(Binder<LevelPauseScript>& b) {
    b.field("PauseMenu", &LevelPauseScript::PauseMenu)
        .field("Obj_Button", &LevelPauseScript::Obj_Button)
        .op("PauseMenuFun", &LevelPauseScript::PauseMenuFun)
        .op("ResumeMenuFun", &LevelPauseScript::ResumeMenuFun)
        .op("ObjectivePanel", &LevelPauseScript::ObjectivePanel)
        .op("QuitFunction", &LevelPauseScript::QuitFunction);
}
QV_COMPONENT(LevelPauseScript);

}  // namespace qv::game
