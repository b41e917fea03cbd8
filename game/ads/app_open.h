#pragma once

#include "engine/scene/registry.h"

namespace qv::game {

// Asks the mediation package for an app-open ad every time the app goes to the background.
// Lives for the whole run once its scene has started.
class AppOpen : public Component {
public:
    void start() override;
    void on_pause(bool paused) override;

    static void bind(Binder<AppOpen>& b);
};

}  // namespace qv::game
