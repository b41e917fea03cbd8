#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// Which colliders touch which triggers, step by step. A pair that touches now and did not at the
// previous step is an entry; a pair that goes on touching is not, and one that parts and touches
// again is a new entry. Colliders and triggers are named by serial numbers that are never reused,
// so a trigger shown again starts afresh.
class TriggerContacts {
public:
    struct Pair {
        std::uint64_t trigger = 0;
        std::uint64_t collider = 0;
        friend auto operator<=>(const Pair&, const Pair&) = default;
    };

    // Takes the pairs touching after a step (any order, repeats allowed) and returns the entries,
    // sorted by trigger, then collider, so that delivery does not depend on Bullet's pair order.
    std::vector<Pair> update(std::vector<Pair> touching);
    void clear() { touching_.clear(); }
    const std::vector<Pair>& touching() const { return touching_; }

private:
    std::vector<Pair> touching_;  // sorted, unique
};

}  // namespace qv
