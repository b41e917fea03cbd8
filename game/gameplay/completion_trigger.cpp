#include "game/gameplay/completion_trigger.h"

#include "engine/physics/car_controller.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "game/ads/remote_config_manager.h"
#include "game/gameplay/count_down.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_stars.h"
#include "game/progress/counters.h"
#include "game/services/firebase_initializer.h"
#include "platform/rate/rate_prompt.h"

namespace qv::game {

void CompletionTrigger::on_trigger_enter(Collider&) {
    GameWon();
}

void CompletionTrigger::GameWon() {
    if (gamewon) return;
    gamewon = true;
    // The level timer keeps no watch on the goal; without this a time-out in the last seconds
    // would freeze the completion sequence under the game-over panel.
    for (CountDown* timer : runtime().find_components<CountDown>()) timer->stop_clock();

    const Mode m = mode();
    // The stars first, so the win panel shows them as it comes up; a level that sets no limits
    // earns its one star for the win.
    for (const ModeInfo& info : kModes) {
        if (info.levels_unlocked.name != m.levels_unlocked.name) continue;
        if (LevelStars* stars = LevelStars::of(object()))
            stars->award(info.number);
        else
            LevelStars::keep_best(runtime(), info.number, 1);
    }
    show(YouWinPanel, true);
    auto& prefs = runtime().prefs();
    const int unlocked = get(prefs, m.levels_unlocked);
    remember_unlocked(unlocked);
    set(prefs, m.levels_unlocked, saturating_add(unlocked, 1));
    drive_car(false);
    invoke(m.panel_delay, [this] { ShowMainPanel(); });
    const int level = get(prefs, keys::LevelIndexReported);
    FirebaseInitializer::instance(runtime()).with([&](FirebaseInitializer& f) {
        f.Analytics_Events_Mode_Level_Complete(std::string(m.label), level);
    });
    RemoteConfigManager::instance(runtime()).with([](RemoteConfigManager& p) {
        p.ShowAdaptiveBanner_Gameplay();
        p.ShowRectangle_Complete_Bottom_Right();
    });
    // Asked after a win rather than on menu taps: a player who has just won a few levels is the
    // one worth asking, and a first visit to the garage is not the moment.
    if (auto* rate = runtime().service<platform::RatePrompt>()) rate->increase_custom_event();
}

void CompletionTrigger::drive_car(bool on) {
    // Only the driving stops while the win plays: the car stays in view, brakes to rest, and its
    // lights and siren keep going, which hiding the whole object would end for good.
    Object* car = carController.get();
    if (!car) return;
    if (auto* controller = car->get_component<CarController>())
        controller->set_enabled(on);
    else
        show(carController, on);
}

void CompletionTrigger::ShowMainPanel() {
    show(YouWinPanel, false);
    show(MainPanel, true);
    drive_car(true);
    GameManager::instance(runtime()).with([](GameManager& g) { g.Nextlevel(); });
    const bool bottom_right = mode().bottom_right_rectangle;
    RemoteConfigManager::instance(runtime()).with([bottom_right](RemoteConfigManager& p) {
        p.Show_Admob_Interstitial_Complete();
        p.ShowAdaptiveBanner_Gameplay();
        if (bottom_right)
            p.ShowRectangle_Complete_Bottom_Right();
        else
            p.ShowRectangle_Complete();
    });
}

void CompletionTrigger::bind(Binder<CompletionTrigger>& b) {
    b.field("YouWinPanel", &CompletionTrigger::YouWinPanel)
        .field("MainPanel", &CompletionTrigger::MainPanel)
        .field("carController", &CompletionTrigger::carController)
        .op("GameWon", &CompletionTrigger::GameWon)
        .op("ShowMainPanel", &CompletionTrigger::ShowMainPanel);
}

}  // namespace qv::game
