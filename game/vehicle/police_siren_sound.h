#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// The siren button: starts the siren sound from its beginning, or stops it. Whether it loops
// is the sound source's setting; the state is not stored.
class PoliceSirenSound : public qv::Component {
public:
    qv::Ref<qv::AudioSource> sirenSound;
    bool isSirenOn = false;

    void ToggleSiren();

    static void bind(qv::Binder<PoliceSirenSound>& b);
};

}  // namespace qv::game
