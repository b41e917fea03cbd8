#pragma once

namespace qv::platform {

// The rate-the-game prompt package. The game only counts moments worth asking at; the package
// decides when the counter has passed its threshold and asks the player to rate the game.
class RatePrompt {
public:
    virtual ~RatePrompt() = default;

    virtual void increase_custom_event() = 0;
};

}  // namespace qv::platform
