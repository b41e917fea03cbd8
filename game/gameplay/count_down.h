#pragma once

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {
class AudioSource;
class Text;
}  // namespace qv

namespace qv::game {

// The level timer: the time left as minutes and seconds, red in the last 30 seconds, and the
// level's one way to fail when it runs out.
class CountDown : public qv::Component {
public:
    static constexpr float kRedBelow = 30.0f;

    float currentTime = 0;
    float starttingTime = 180.0f;
    qv::Ref<qv::Text> countDownText;
    qv::Ref<qv::Object> gameoverPanel;
    qv::Ref<qv::AudioSource> timeAudio;
    bool is_failed = false;

    void start() override;
    void update() override;

    // A won or left level cannot fail: the completion triggers stop the clock at the win, and
    // leaving the level (home, restart, next) stops it too, so neither the completion panels
    // nor the loading screen are overtaken by a time-out.
    void stop_clock() { stopped_ = true; }
    bool clock_stopped() const { return stopped_; }

    static void bind(qv::Binder<CountDown>& b);

private:
    void TimeOut();

    bool stopped_ = false;
};

}  // namespace qv::game
