/*
 * Runs an endless routine that swaps two light objects, waiting before each swap; a full cycle
 * takes twice waittime, 0.4 s at the default.
 */
#include "game/vehicle/police_siren.h"

namespace qv::game {

void PoliceSiren::start() {
    start_routine(Flash());
}

// Red-blue cycles for as long as the siren's object lives.
Routine PoliceSiren::Flash() {
    for (;;) {
        co_await seconds(waittime);
        // The first swap goes to blue, which continues the rhythm if red was authored lit.
        show(redlight, false);
        show(bluelight, true);
        co_await seconds(waittime);
        show(redlight, true);
        show(bluelight, false);
    }
}

void PoliceSiren::bind(Binder<PoliceSiren>& b) {
    b.field("redlight", &PoliceSiren::redlight)
        .field("bluelight", &PoliceSiren::bluelight)
        .field("waittime", &PoliceSiren::waittime);
}
QV_COMPONENT(PoliceSiren);

}  // namespace qv::game
