#include "game/services/daily_reward_handler.h"

#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "game/progress/coins.h"
#include "game/progress/keys.h"

namespace qv::game {

namespace {
void hide(const Ref<Object>& o) {
    if (Object* obj = o.get()) obj->set_active(false);
}
}  // namespace

void DailyRewardHandler::start() {
    if (auto* calendar = runtime().service<platform::DailyRewardCalendar>()) {
        listener_ =
            calendar->add_click_listener([this](int day, int reward, std::string_view picture) {
                CalendarButtonClicked(day, reward, picture);
            });
        listening_ = true;
    }
    restore_item();
}

// The package must not call back into a handler that has gone with its scene.
void DailyRewardHandler::on_destroy() {
    if (!listening_) return;
    if (auto* calendar = runtime().service<platform::DailyRewardCalendar>())
        calendar->remove_click_listener(listener_);
    listening_ = false;
}

void DailyRewardHandler::restore_item() {
    Preferences& prefs = runtime().prefs();
    if (get(prefs, keys::RewardsSkins) == kBrazilSkin) hide(brazilSkin);
    if (get(prefs, keys::RewardsSkins) == kRim) hide(Rim1);
    if (get(prefs, keys::RewardsSkins) == kNumberPlate) hide(Numberplate1);
}

void DailyRewardHandler::ShowCalender() {
    if (auto* calendar = runtime().service<platform::DailyRewardCalendar>()) calendar->show();
}

void DailyRewardHandler::CalendarButtonClicked(int dayNumber, int, std::string_view) {
    Preferences& prefs = runtime().prefs();
    bool paid = false;
    if (dayNumber >= 1 && dayNumber <= static_cast<int>(dailyRewards.size())) {
        // Saturating: a balance near the top stops at the largest value instead of wrapping.
        int balance = Coins::Add(prefs, dailyRewards[static_cast<std::size_t>(dayNumber - 1)]);
        if (Text* t = rewardText.get()) t->text = Coins::Label(balance);
        CoinLabels::Show(runtime());
        paid = true;
    }
    if (dayNumber == 7) {
        hide(Numberplate1);
        set(prefs, keys::RewardsSkins, kNumberPlate);
    } else if (dayNumber == 6) {
        hide(Rim1);
        set(prefs, keys::RewardsSkins, kRim);
    } else if (dayNumber == 5) {
        hide(brazilSkin);
        set(prefs, keys::RewardsSkins, kBrazilSkin);
    } else if (!paid) {
        return;
    }
    // The calendar records the claim once this returns, so the payment is on disk first: a kill
    // in between leaves the day to claim again rather than a claimed day without its reward.
    prefs.flush();
    prefs.wait_idle();
}

void DailyRewardHandler::bind(Binder<DailyRewardHandler>& b) {
    b.field("rewardText", &DailyRewardHandler::rewardText)
        .field("brazilSkin", &DailyRewardHandler::brazilSkin)
        .field("Rim1", &DailyRewardHandler::Rim1)
        .field("Numberplate1", &DailyRewardHandler::Numberplate1)
        .op("ShowCalender", &DailyRewardHandler::ShowCalender);
}
QV_COMPONENT(DailyRewardHandler);

}  // namespace qv::game
