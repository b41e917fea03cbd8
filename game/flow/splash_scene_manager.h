#pragma once

#include "engine/scene/registry.h"

namespace qv::game {

// The splash: the logo for 5 seconds, then the loading view with the loading rectangle, and the
// main menu at 10 seconds whatever the logo did.
class SplashSceneManager : public Component {
public:
    int SceneIndex = 0;
    Ref<Object> FastLogo;
    Ref<Object> Loading;

    void start() override;

    void SplashLoad();
    void LoadNextScene();

    static void bind(Binder<SplashSceneManager>& b);

private:
    Routine LogoRoutine(double wait);
};

}  // namespace qv::game
