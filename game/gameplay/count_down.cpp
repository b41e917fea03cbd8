#include "game/gameplay/count_down.h"

#include <cmath>
#include <cstdio>

#include "engine/audio/audio_source.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"
#include "game/ads/remote_config_manager.h"
#include "game/progress/keys.h"
#include "game/services/firebase_initializer.h"

namespace qv::game {

namespace {

constexpr const char* kLabel = "Remaining Time:";

// "{0:00}:{1:00}": minutes and seconds, each at least two digits.
std::string clock_text(float time_left) {
    // The frame that runs out subtracts past zero; show 00:00 rather than a negative clock. The
    // loader bounds the starting time, but the text stays defined for any float: a clock past
    // 99:59 shows 99:59, and not-a-number shows 00:00.
    const float t = time_left > 0 ? std::min(time_left, 99 * 60.0f + 59.0f) : 0.0f;
    const int minutes = static_cast<int>(std::floor(t / 60.0f));
    const int seconds = static_cast<int>(std::floor(t - 60.0f * static_cast<float>(minutes)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, seconds);
    return std::string(kLabel) + buf;
}

}  // namespace

void CountDown::start() {
    is_failed = false;
    // Overwrites a currentTime set through the binding; starttingTime alone decides the length.
    currentTime = starttingTime;
}

void CountDown::update() {
    if (stopped_) return;
    currentTime -= runtime().clock().delta_time();
    const std::string text = clock_text(currentTime);
    const bool red = currentTime <= kRedBelow;
    countDownText.with([&](Text& t) {
        t.text = text;
        if (red) t.color = Color::red();
    });
    // currentTime stays at or below zero after a time-out, so without is_failed later updates
    // would call TimeOut again.
    if (currentTime > 0 || is_failed) return;
    TimeOut();
}

void CountDown::TimeOut() {
    currentTime = 0;
    timeAudio.with([](AudioSource& a) { a.play(); });
    if (Object* panel = gameoverPanel.get()) panel->set_active(true);
    // A DelayedButton that starts while the scale is 0 takes its real-time branch.
    runtime().set_time_scale(0);
    auto& prefs = runtime().prefs();
    const std::string mode = get(prefs, keys::Mode);
    const int level = get(prefs, keys::LevelIndexReported);
    FirebaseInitializer::instance(runtime()).with(
        [&](FirebaseInitializer& f) { f.Analytics_Events_Mode_Level_Fail(mode, level); });
    RemoteConfigManager::instance(runtime()).with([](RemoteConfigManager& p) {
        p.ShowRectangle_Fail();
        p.ShowAdaptiveBanner_Gameplay();
        p.Show_Admob_Interstitial_Lose();
    });
    is_failed = true;
}

void CountDown::bind(Binder<CountDown>& b) {
    b.field("currentTime", &CountDown::currentTime)
        // A second to an hour: a level timer outside that is a mistake, not a level.
        .field("starttingTime", &CountDown::starttingTime, within(1.0f, 3600.0f))
        .field("countDownText", &CountDown::countDownText)
        .field("gameoverPanel", &CountDown::gameoverPanel)
        .field("timeAudio", &CountDown::timeAudio)
        .field("is_failed", &CountDown::is_failed);
}
QV_COMPONENT(CountDown);

}  // namespace qv::game
