#pragma once

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv {
class Text;
}

namespace qv::game {

// Fills a statistics panel with figures drawn anew at each start; they are decoration, not a
// record of play.
class Stats : public qv::Component {
public:
    qv::Ref<qv::Text> CarCollection;
    qv::Ref<qv::Text> Challanges;
    qv::Ref<qv::Text> Distance;
    qv::Ref<qv::Text> GoldCollected;

    void start() override;

    static void bind(qv::Binder<Stats>& b);
};

}  // namespace qv::game
