/*
 * Draws random figures from the runtime's generator and writes them into text labels when start
 * runs. Draws share one sequence, so adding or reordering one shifts those after it.
 */
#include "game/gameplay/stats.h"

#include "engine/scene/runtime.h"
#include "engine/ui/ui.h"

namespace qv::game {

namespace {

// From a to b, both ends included; the engine's generator keeps a seeded run repeatable.
int between(Random& rng, int a, int b) {
    return rng.range(a, b + 1);
}

void put(const Ref<Text>& text, const std::string& value) {
    text.with([&value](Text& t) { t.text = value; });
}

}  // namespace

void Stats::start() {
    Random& rng = runtime().random();
    int total = between(rng, 10, 29);
    put(CarCollection,
        std::to_string(between(rng, 0, total / 2 - 1)) + "/" + std::to_string(total));
    // The total needs to be at least 4 for the next line's range to hold a value: 5 / 2 - 1 leaves
    // only 1, while 9 allows 1 to 3.
    total = between(rng, 5, 9);
    put(Challanges, std::to_string(between(rng, 1, total / 2 - 1)) + "/" + std::to_string(total));
    put(Distance, std::to_string(between(rng, 5, 39)) + "KM");
    put(GoldCollected, std::to_string(between(rng, 5, 19)));
}

void Stats::bind(Binder<Stats>& b) {
    b.field("CarCollection", &Stats::CarCollection)
        .field("Challanges", &Stats::Challanges)
        .field("Distance", &Stats::Distance)
        .field("GoldCollected", &Stats::GoldCollected);
}
QV_COMPONENT(Stats);

}  // namespace qv::game
