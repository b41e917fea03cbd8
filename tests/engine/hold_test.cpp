#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"

namespace qv {
namespace {

// Notes the real time at which each of the game's clocks lets something through.
class HoldProbe : public Component {
public:
    std::map<std::string, double> seen;  // what, and the real time it came
    int updates = 0;
    int focus_or_pause = 0;

    void start() override {
        start_routine(scaled());
        start_routine(unscaled());
        invoke(1.0, [this] { note("scheduled call"); });
        runtime().after_unscaled(1.0, [this] { note("unscaled timer"); });
    }
    void update() override { ++updates; }
    void on_focus(bool) override { ++focus_or_pause; }
    void on_pause(bool) override { ++focus_or_pause; }

    void note(const std::string& what) { seen[what] = runtime().clock().real_time(); }
    Routine scaled() {
        co_await seconds(1.0);
        note("scaled wait");
    }
    Routine unscaled() {
        co_await real_seconds(1.0);
        note("unscaled wait");
    }
    static void bind(Binder<HoldProbe>&) {}
};
QV_COMPONENT(HoldProbe);

// Held from 0.5 s to 20.5 s of real time: every clock of the game stands still for those 20 s
// and goes on from where it stood, so what was due at 1 s of game time comes at 21 s. The
// world outside goes on: a real-time timer fires on time, in the middle of the hold. No focus
// or pause hook runs for it.
TEST(HoldTest, TheGameStandsStillWhileHeldAndGoesOnWhereItStood) {
    Runtime rt;
    bool covered = false;
    rt.hold = [&] { return covered; };
    auto& probe = rt.create_object("Probe").add_component<HoldProbe>();
    std::vector<double> outside;
    rt.after_real(10.0, [&] { outside.push_back(rt.clock().real_time()); });

    rt.run_for(0.5);
    const int updates_before = probe.updates;
    const double scaled_before = rt.clock().time();
    covered = true;
    rt.run_for(20.0);
    EXPECT_TRUE(rt.held());
    EXPECT_TRUE(probe.seen.empty());
    EXPECT_EQ(probe.updates, updates_before);
    EXPECT_DOUBLE_EQ(rt.clock().time(), scaled_before);
    EXPECT_NEAR(rt.clock().unscaled_time(), 0.5, 1e-9);
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_NEAR(outside[0], 10.0, 0.02);

    covered = false;
    rt.run_for(0.6);
    EXPECT_FALSE(rt.held());
    EXPECT_GT(probe.updates, updates_before);
    ASSERT_EQ(probe.seen.size(), 4u);
    for (const auto& [what, at] : probe.seen) EXPECT_NEAR(at, 21.0, 0.02) << what;
    EXPECT_EQ(probe.focus_or_pause, 0);
    EXPECT_TRUE(rt.has_focus());
    EXPECT_FALSE(rt.paused());
    rt.shutdown();
}

}  // namespace
}  // namespace qv
