#include "game/vehicle/police_siren.h"

namespace qv::game {

void PoliceSiren::start() {
    start_routine(Flash());
}

// One red-blue cycle, after which the routine hands over to a fresh copy of itself; only one
// is ever alive.
Routine PoliceSiren::Flash() {
    co_await seconds(waittime);
    show(redlight, false);
    show(bluelight, true);
    co_await seconds(waittime);
    show(redlight, true);
    show(bluelight, false);
    start_routine(Flash());
}

void PoliceSiren::bind(Binder<PoliceSiren>& b) {
    b.field("redlight", &PoliceSiren::redlight)
        .field("bluelight", &PoliceSiren::bluelight)
        .field("waittime", &PoliceSiren::waittime);
}
QV_COMPONENT(PoliceSiren);

}  // namespace qv::game
