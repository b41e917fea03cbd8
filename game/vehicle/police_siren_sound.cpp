/*
 * Flips a flag on each call and plays or stops the sound to match.
 */
#include "game/vehicle/police_siren_sound.h"

namespace qv::game {

void PoliceSirenSound::ToggleSiren() {
    // The flag decides, not whether the source is playing, and it flips even when the handle is
    // empty.
    if (isSirenOn) {
        isSirenOn = false;
        if (AudioSource* s = sirenSound.get()) s->stop();
    } else {
        isSirenOn = true;
        if (AudioSource* s = sirenSound.get()) s->play();
    }
}

void PoliceSirenSound::bind(Binder<PoliceSirenSound>& b) {
    b.field("sirenSound", &PoliceSirenSound::sirenSound)
        .field("isSirenOn", &PoliceSirenSound::isSirenOn)
        .op("ToggleSiren", &PoliceSirenSound::ToggleSiren);
}
QV_COMPONENT(PoliceSirenSound);

}  // namespace qv::game
