#pragma once

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui.h"

namespace qv::game {

// A countdown's tick: each time the Text on this object changes to a new, non-empty value (3,
// 2, 1...), `sound` plays its clip once.
class TextTick : public qv::Component {
public:
    qv::Ref<qv::AudioSource> sound;

    void update() override;

    static void bind(qv::Binder<TextTick>& b);

private:
    std::string last_;
};

}  // namespace qv::game
