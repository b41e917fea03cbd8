#include <memory>
#include <string>

#include "engine/core/frame_countdown.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/main_menu_handler_internal.h"
#include "game/progress/coins.h"
#include "game/progress/keys.h"
#include "platform/mediation/mediation.h"

namespace qv::game {

using namespace menu_detail;

namespace {

constexpr const char* kRewardedResultLog = "Data Rewarded Result";
// The store-only path of watch_mode_video unlocks after one video without counting, so it agrees
// with mode_video_done just while this is 1.
constexpr int kModeVideosNeeded = 1;
constexpr int kModeUnlockedValue = 1;

platform::Mediation* mediation(Runtime& rt) {
    return rt.service<platform::Mediation>();
}

// Without a mediation service no ad counts as ready, so code that has passed this test can
// dereference mediation(rt).
bool rewarded_video_ready(Runtime& rt) {
    auto* m = mediation(rt);
    return m && m->is_rewarded_video_available();
}

bool rewarded_interstitial_ready(Runtime& rt) {
    auto* m = mediation(rt);
    return m && m->is_rewarded_interstitial_available();
}

// A completion may arrive after the menu scene, and with it the controller, has gone: it then
// still grants what lives in the progress store and leaves the scene objects alone.
// The completion comes through the run's own main-thread queue, so the run is still there.
template <class OnController, class OnStoreOnly>
platform::Mediation::RewardedCompletion completion(Runtime& rt, Ref<MainMenuHandler> menu,
                                                   OnController on_controller,
                                                   OnStoreOnly on_store_only) {
    // The controller branch also runs for an ad that was not watched, so its handlers must test
    // `watched` themselves; the store branch needs no such test.
    return [&rt, menu, on_controller, on_store_only](bool watched) {
        if (MainMenuHandler* m = menu.get()) {
            on_controller(*m, watched);
        } else if (watched) {
            on_store_only(rt);
        }
    };
}

// Whether `instance` has ever named a controller in this run: a handle never assigned shares
// no owner with anything, unlike one whose controller has been destroyed.
bool menu_created_this_run(Runtime& rt) {
    // expired() could not replace this test, as it is true both for a handle never assigned and
    // for one whose controller has gone.
    const auto& handle = MainMenuHandler::instance(rt).weak();
    const std::weak_ptr<MainMenuHandler> never;
    return handle.owner_before(never) || never.owner_before(handle);
}

}  // namespace

// --- the livery countdowns -------------------------------------------------------------------

const MainMenuHandler::LiveryCountdown& MainMenuHandler::countdown(int k) const {
    using M = MainMenuHandler;
    // Row k - 1 serves livery k, from 1 to 6, and the index is not checked. The number in each row
    // is a position in unlock_slots(), where 5 and 6 are rims, so livery 6 uses slot 7.
    static const LiveryCountdown kCountdowns[6] = {
        {&M::rewarded_Int_Panel, &M::reverseCountDown, &M::HideAllPanels3, &M::UAE, 0,
         &M::RewardedInterstitial_UAE},
        {&M::rewarded_Int_Panel1, &M::reverserCountDown1, &M::HideAllPanels2, &M::UK, 1,
         &M::RewardedInterstitial_UK},
        {&M::rewarded_Int_Panel2, &M::reverserCountDown2, &M::HideAllPanels1, &M::Brazil, 2,
         &M::RewardedInterstitial_BRAZIL},
        {&M::rewarded_Int_Panel3, &M::reverserCountDown3, &M::HideAllPanels5, &M::Italy, 3,
         &M::RewardedInterstitial_ITALY},
        {&M::rewarded_Int_Panel4, &M::reverserCountDown4, &M::HideAllPanels4, &M::Spain, 4,
         &M::RewardedInterstitial_SPAIN},
        {&M::rewarded_Int_Panel5, &M::reverserCountDown5, &M::HideAllPanels7, &M::USALIVERY, 7,
         &M::RewardedInterstitial_USALIVERY},
    };
    return kCountdowns[k - 1];
}

void MainMenuHandler::start_countdown(int k) {
    show(this->*countdown(k).panel, true);
    // Set before the routine starts, because livery_countdown leaves its loop as soon as it finds
    // this false.
    isActive = true;
    const float duration = static_cast<float>(kLiveryCountdownSeconds);
    using Countdown = Routine (MainMenuHandler::*)(float);
    // Must keep the order of kCountdowns, since both tables are read at k - 1.
    static constexpr Countdown kRoutines[6] = {
        &MainMenuHandler::Reverse_Time,  &MainMenuHandler::Reverse_Time2,
        &MainMenuHandler::Reverse_Time3, &MainMenuHandler::Reverse_Time4,
        &MainMenuHandler::Reverse_Time5, &MainMenuHandler::Reverse_Time6};
    // Held in a local first: GCC 12's undefined-behaviour sanitizer, given the array element
    // straight in the call, checks the index from a register it never set.
    const Countdown routine = kRoutines[k - 1];
    start_routine((this->*routine)(duration));
}

Routine MainMenuHandler::livery_countdown(int k, float duration) {
    const LiveryCountdown& c = countdown(k);
    Runtime& rt = runtime();
    FrameCountdown count(duration);
    bool panel_hidden = false;
    while (count.running() && isActive && rewarded_interstitial_ready(rt)) {
        set_text(this->*c.label, std::to_string(count.seconds_left()));
        count.step(rt.clock().delta_time_exact());
        co_await next_frame();
        // The livery's lock panel went (another livery, the rims, Back): its offer goes with it,
        // or the ad would play over a screen that no longer speaks of it.
        if (!is_shown(this->*c.own_panel)) {
            panel_hidden = true;
            break;
        }
    }
    show(this->*c.panel, false);
    set_text(this->*c.label, "0");
    if (!panel_hidden && rewarded_interstitial_ready(rt) && isActive) {
        auto on_done = c.completion;
        const std::string item = this->*livery_slot(k).item;
        mediation(rt)->show_rewarded_interstitial(completion(
            rt, self(), [on_done](MainMenuHandler& m, bool watched) { (m.*on_done)(watched); },
            [k, item](Runtime& store) { store_rewarded_livery(store, k, item); }));
    }
}

const MainMenuHandler::UnlockSlot& MainMenuHandler::livery_slot(int k) const {
    return unlock_slots()[static_cast<std::size_t>(countdown(k).unlock_slot)];
}

void MainMenuHandler::store_rewarded_livery(Runtime& rt, int k, const std::string& item) {
    set(rt.prefs(), keys::Rewarded, k);
    // "Rewarded" holds one livery, the latest; the registry keeps every one won, so winning a
    // second does not lock the first again at the next start.
    UnlockManager::UnlockItem(rt, item);
    UnlockManager::SaveUnlockedItems(rt);  // flushes
}

void MainMenuHandler::rewarded_livery(int k, bool watched) {
    if (!watched) return;
    unlock_livery_view(k);
    store_rewarded_livery(runtime(), k, this->*livery_slot(k).item);
}

void MainMenuHandler::unlock_livery_view(int k) {
    const LiveryCountdown& c = countdown(k);
    (this->*c.hide_first)();
    show(this->*c.own_panel, false);
    show(DriveButton, true);
    show(this->*livery_slot(k).lock, false);
}

void MainMenuHandler::RestoreRewardedLivery() {
    auto& prefs = runtime().prefs();
    const int k = get(prefs, keys::Rewarded);
    // Guards countdown(k), which would read outside its table for a stored value such as 0 or 7.
    if (k < 1 || k > 6) return;
    unlock_livery_view(k);
    prefs.flush();
}

// A running countdown notices the cleared flag when it next resumes, and then ends without showing
// an ad. The panels are hidden here at once.
void MainMenuHandler::stopCoroutine() {
    isActive = false;
    for (int k = 1; k <= 6; ++k) show(this->*countdown(k).panel, false);
}

// --- rewarded videos -------------------------------------------------------------------------

namespace {

int grant_coin_reward(Runtime& rt) {
    rt.log().info(kRewardedResultLog);
    const int balance = Coins::Add(rt.prefs(), MainMenuHandler::kCoinRewardAmount);
    rt.log().info(Coins::Label(balance));
    CoinLabels::Show(rt);
    return balance;
}

void unlock_mode_in_store(Runtime& rt, IntKey key) {
    set(rt.prefs(), key, kModeUnlockedValue);
    rt.prefs().flush();
}

}  // namespace

void MainMenuHandler::WatchVideoCions() {
    Runtime& rt = runtime();
    if (!rewarded_video_ready(rt)) return;
    mediation(rt)->show_rewarded_video(completion(
        rt, self(), [](MainMenuHandler& m, bool watched) { m.CompleteMethod(watched); },
        [](Runtime& store) {
            grant_coin_reward(store);
            store.prefs().flush();
        }));
}

void MainMenuHandler::CompleteMethod(bool complete) {
    if (!complete) return;
    const int balance = grant_coin_reward(runtime());
    set_text(coinText, Coins::Label(balance));
    // Brings the second coin label in line with the first, reading the balance just stored.
    CoinAddition();
    runtime().prefs().flush();
}

void MainMenuHandler::DoubleYourCoins() {
    RequestDoubleYourCoins(runtime());
}

void MainMenuHandler::DoubleYourCoinsFromLevel(Runtime& rt) {
    // A controller that has since been destroyed still counts, so a level entered from the menu
    // passes, while a run that never registered a menu stops here.
    if (!menu_created_this_run(rt)) return;
    RequestDoubleYourCoins(rt);
}

void MainMenuHandler::RequestDoubleYourCoins(Runtime& rt) {
    if (!rewarded_video_ready(rt)) return;
    // Nothing of the controller goes into the completion: the video may end in a level scene.
    mediation(rt)->show_rewarded_video([&rt](bool watched) { DoubleYourCoin(rt, watched); });
}

void MainMenuHandler::DoubleYourCoin(Runtime& rt, bool complete) {
    if (!complete) return;
    Coins::Double(rt.prefs());
    // The completion panel's coin counter, or the menu's, shows the doubled balance at once.
    CoinLabels::Show(rt);
    rt.prefs().flush();
}

namespace {

// The two modes a rewarded video unlocks, the country mode and the stunt mode: what each
// counts, sets, hides and enables, and where the unlock is stored.
struct ModeUnlock {
    int MainMenuHandler::*videos;
    bool MainMenuHandler::*unlocked;
    Ref<Object> MainMenuHandler::*image;
    Ref<Button> MainMenuHandler::*button;
    IntKey key;
};

// Takes 0 or 1 and does not check it; RestoreModeUnlocks walks the same two rows.
const ModeUnlock& mode_unlock(int mode) {
    using M = MainMenuHandler;
    static const ModeUnlock kModes[2] = {
        {&M::videosWatched, &M::modeUnlocked, &M::rewardedImage, &M::modeButton,
         keys::ModeUnlocked},
        {&M::videosWatched2, &M::modeUnlocked2, &M::rewardedImage2, &M::modeButton2,
         keys::ModeUnlocked2},
    };
    return kModes[mode];
}

}  // namespace

void MainMenuHandler::watch_mode_video(int mode) {
    Runtime& rt = runtime();
    if (!rewarded_video_ready(rt)) return;
    const IntKey key = mode_unlock(mode).key;
    mediation(rt)->show_rewarded_video(completion(
        rt, self(), [mode](MainMenuHandler& m, bool watched) { m.mode_video_done(mode, watched); },
        [key](Runtime& store) { unlock_mode_in_store(store, key); }));
}

void MainMenuHandler::mode_video_done(int mode, bool complete) {
    if (!complete) return;
    const ModeUnlock& u = mode_unlock(mode);
    // The count includes the video just watched, so with one video needed a count going from 0 to
    // 1 already unlocks.
    if (++(this->*u.videos) >= kModeVideosNeeded) {
        this->*u.unlocked = true;
        show(this->*u.image, false);
        unlock_mode_in_store(runtime(), u.key);
    }
    update_mode_button(mode);
}

void MainMenuHandler::update_mode_button(int mode) {
    const ModeUnlock& u = mode_unlock(mode);
    set_interactable(this->*u.button, this->*u.unlocked);
}

// Only switches things on: start() disables both mode buttons first, and a mode without the stored
// value keeps that state.
void MainMenuHandler::RestoreModeUnlocks() {
    auto& prefs = runtime().prefs();
    for (int mode = 0; mode < 2; ++mode) {
        const ModeUnlock& u = mode_unlock(mode);
        if (get(prefs, u.key) != kModeUnlockedValue) continue;
        this->*u.unlocked = true;
        show(this->*u.image, false);
        set_interactable(this->*u.button, true);
    }
}

}  // namespace qv::game
