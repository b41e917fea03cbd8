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

    // A won level cannot fail: the completion triggers stop the clock at the win, so the
    // win and completion panels are never overtaken by a time-out.
    void stop_for_win() { won_ = true; }
    bool stopped_for_win() const { return won_; }

    static void bind(qv::Binder<CountDown>& b);

private:
    void TimeOut();

    bool won_ = false;
};

}  // namespace qv::game
