#pragma once

#include "engine/scene/registry.h"

namespace qv::game {

// A button that shows its loading panel for 10 seconds of scaled time when tapped.
class Loading : public Component {
public:
    Ref<Object> Loading_Panel;

    void start() override;

    void ShowLoadingScreen();

    static void bind(Binder<Loading>& b);

private:
    // Named for the 3 seconds it once waited; it waits 10.
    Routine WaitFor3Seconds();
};

}  // namespace qv::game
