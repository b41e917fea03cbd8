/*
 * Checks when coroutine routines and delayed calls run, and what ends them. RoutineProbe supplies
 * small routines that note the clock frame or count ticks, and the tests drive a Runtime frame by
 * frame and compare exact counts. Two lifetimes matter throughout: hiding an object ends its
 * routines at once but leaves its delayed calls, while destroying it ends both, with frames
 * released during the next frame. The fixture enters a scene and runs one frame first, so tests
 * measure from the current frame and not from zero.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/core/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "tests/engine/engine_test_support.h"
#include "engine/scene/runtime_options.h"

namespace qv {
namespace {

// Records, in frames, when its routines pass each point.
class RoutineProbe : public Component {
public:
    std::vector<std::int64_t> marks;  // clock frames at which a routine noted a step
    int ticks = 0;
    // Must be set before the routine is started, because the routine copies the pointer into its
    // frame, and the bool must outlive that frame.
    bool* frame_released = nullptr;  // set when a ticking routine's frame is destroyed

    std::int64_t frame() const { return runtime().clock().frame(); }

    // The duration is taken by value, so it lives in the coroutine frame and stays valid across
    // the wait.
    Routine wait_scaled(double d) {
        co_await seconds(d);
        marks.push_back(frame());
    }
    Routine wait_real(double d) {
        co_await real_seconds(d);
        marks.push_back(frame());
    }
    Routine tick_every_frame() {
        // The loop has no end, so this destructor runs only when the suspended frame is destroyed
        // from outside. That makes the release visible to a test.
        struct Release {
            bool* flag;
            ~Release() {
                if (flag) *flag = true;
            }
        } release{frame_released};
        while (true) {
            co_await next_frame();
            ++ticks;
        }
    }
    Routine hide_own_object() {
        co_await next_frame();
        // The routine is still executing when this ends it, so it runs on to the next co_await and
        // is not resumed from there.
        object().set_active(false);
        co_await next_frame();
        ++ticks;  // never reached: hiding ended the routine
    }
    // Its frame holds a guard that, when the frame goes, ends another routine.
    Routine stop_on_release(Scheduler::Id* other) {
        struct StopOther {
            RoutineProbe* self;
            Scheduler::Id* other;
            // The id is read through the pointer at release time, so the test can start the other
            // routine first and must keep the variable alive until then.
            ~StopOther() { self->stop_routine(*other); }
        } guard{this, other};
        while (true) co_await next_frame();
    }
    Routine throw_after_a_frame() {
        co_await next_frame();
        throw std::runtime_error("boom");
    }

    static void bind(Binder<RoutineProbe>&) {}
};
QV_COMPONENT(RoutineProbe);

class RoutineTest : public ::testing::Test {
protected:
    RoutineTest() {
        auto scene = std::make_unique<Scene>("Test");
        // The scene is handed over by unique_ptr, so it does not move in memory and these raw
        // pointers stay good after enter_scene.
        object_ = &scene->create_object("Owner");
        probe_ = &object_->add_component<RoutineProbe>();
        rt_.enter_scene(std::move(scene));
        rt_.frame(dt_);
    }

    double dt_ = 1.0 / 60;
    // Declared before rt_, whose initializer uses its path. Members are destroyed in reverse, so
    // the runtime is gone before its folder.
    engine_test::TempDir data_;
    Runtime rt_{{.data_dir = data_.path()}};
    Object* object_ = nullptr;
    RoutineProbe* probe_ = nullptr;
};

struct WaitCase {
    double seconds;
    double dt;
    std::int64_t frames;  // frames after the wait begins at which it ends
    // GoogleTest calls this to describe the parameter when a case fails.
    friend void PrintTo(const WaitCase& c, std::ostream* os) {
        *os << c.seconds << " s at " << c.dt << " s a frame";
    }
};

class ScaledWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ScaledWaitTest, EndsOnTheFirstFrameThatReachesItsDuration) {
    const WaitCase c = GetParam();
    engine_test::TempDir data;
    Runtime rt({.data_dir = data.path()});
    auto scene = std::make_unique<Scene>("Test");
    auto& probe = scene->create_object("Owner").add_component<RoutineProbe>();
    rt.enter_scene(std::move(scene));
    // Running a few frames first makes the wait begin at a clock value other than zero, so a wait
    // measured from the start of the run would fail.
    rt.run_frames(3, c.dt);

    const std::int64_t begun = rt.clock().frame();
    probe.start_routine(probe.wait_scaled(c.seconds));
    // The five spare frames let a late end show up as a wrong frame number and not as a missing
    // mark.
    rt.run_frames(static_cast<int>(c.frames) + 5, c.dt);
    ASSERT_EQ(probe.marks.size(), 1u);
    EXPECT_EQ(probe.marks[0] - begun, c.frames);
}

// The expected count is the duration divided by the frame time, rounded up: 1.5 s at 1/60 s is 90
// frames, and 0.25 s at 0.1 s is 2.5, so 3. Whole quotients such as 0.3 / 0.1 also check that
// floating-point error in the summed time does not cost an extra frame.
INSTANTIATE_TEST_SUITE_P(Durations, ScaledWaitTest,
                         ::testing::Values(WaitCase{1.5, 1.0 / 60, 90}, WaitCase{1.0, 1.0 / 60, 60},
                                           WaitCase{0.1, 1.0 / 60, 6}, WaitCase{7.0, 1.0 / 60, 420},
                                           WaitCase{1.5, 1.0 / 30, 45}, WaitCase{0.3, 0.1, 3},
                                           WaitCase{0.25, 0.1, 3},
                                           // Every wait lasts at least one frame.
                                           WaitCase{0.0, 1.0 / 60, 1},
                                           WaitCase{0.001, 1.0 / 60, 1}));

TEST_F(RoutineTest, TimeScaleZeroHoldsScaledWaitsButNotFrameOrRealWaits) {
    rt_.set_time_scale(0);
    const std::int64_t begun = rt_.clock().frame();
    probe_->start_routine(probe_->wait_scaled(0.5));
    probe_->start_routine(probe_->wait_real(0.5));
    probe_->start_routine(probe_->tick_every_frame());
    bool invoked = false;
    probe_->invoke(0.5, [&] { invoked = true; });

    // 120 frames are two real seconds, four times what the stopped waits ask for, while the
    // real-time wait ends after 0.5 * 60 = 30 frames.
    rt_.run_frames(120, dt_);
    EXPECT_EQ(probe_->ticks, 120);
    ASSERT_EQ(probe_->marks.size(), 1u);  // the real-time wait only
    EXPECT_EQ(probe_->marks[0] - begun, 30);
    EXPECT_FALSE(invoked);

    // Nothing was gathered while time stood still: the scaled wait needs its full half second.
    rt_.set_time_scale(1);
    const std::int64_t resumed = rt_.clock().frame();
    // One frame short of the half second: time gathered during the stop would make the wait or the
    // call end early here.
    rt_.run_frames(29, dt_);
    EXPECT_EQ(probe_->marks.size(), 1u);
    EXPECT_FALSE(invoked);
    rt_.run_frames(1, dt_);
    ASSERT_EQ(probe_->marks.size(), 2u);
    EXPECT_EQ(probe_->marks[1] - resumed, 30);
    EXPECT_TRUE(invoked);
}

TEST_F(RoutineTest, HalfTimeScaleDoublesAScaledWait) {
    rt_.set_time_scale(0.5);
    const std::int64_t begun = rt_.clock().frame();
    probe_->start_routine(probe_->wait_scaled(1.0));
    // At half scale each frame adds 1/120 s, so one scaled second takes 120 frames; ten more are
    // run as a margin.
    rt_.run_frames(130, dt_);
    ASSERT_EQ(probe_->marks.size(), 1u);
    EXPECT_EQ(probe_->marks[0] - begun, 120);
}

TEST_F(RoutineTest, HidingEndsARoutineAndShowingDoesNotRestartIt) {
    bool released = false;
    probe_->frame_released = &released;
    auto id = probe_->start_routine(probe_->tick_every_frame());
    rt_.run_frames(3, dt_);
    EXPECT_EQ(probe_->ticks, 3);
    EXPECT_TRUE(rt_.scheduler().running(id));

    object_->set_active(false);
    // Checked with no frame in between: hiding ends the routine and destroys its frame within
    // set_active.
    EXPECT_FALSE(rt_.scheduler().running(id));
    EXPECT_TRUE(released);
    rt_.run_frames(3, dt_);
    object_->set_active(true);
    rt_.run_frames(3, dt_);
    EXPECT_EQ(probe_->ticks, 3);
    EXPECT_EQ(rt_.scheduler().routine_count(), 0u);
}

TEST_F(RoutineTest, HidingAParentEndsTheRoutinesOfItsChildren) {
    Object& child = rt_.create_object("Child", object_);
    auto& kid = child.add_component<RoutineProbe>();
    kid.start_routine(kid.tick_every_frame());
    rt_.run_frames(2, dt_);
    // Hiding and showing without a frame between them must still end the child's routine, which a
    // check made once per frame would miss.
    object_->set_active(false);
    object_->set_active(true);
    rt_.run_frames(2, dt_);
    EXPECT_EQ(kid.ticks, 2);
}

TEST_F(RoutineTest, ARoutineMayHideItsOwnObject) {
    auto id = probe_->start_routine(probe_->hide_own_object());
    rt_.run_frames(5, dt_);
    EXPECT_FALSE(object_->active_self());
    EXPECT_FALSE(rt_.scheduler().running(id));
    // The tick after the second co_await must not be reached, although the routine itself did the
    // hiding.
    EXPECT_EQ(probe_->ticks, 0);
}

TEST_F(RoutineTest, NoRoutineStartsOnAHiddenObject) {
    object_->set_active(false);
    // An id of 0 means nothing was started. The routine is not kept for later either, as the
    // frames after showing the object confirm.
    EXPECT_EQ(probe_->start_routine(probe_->tick_every_frame()), 0u);
    object_->set_active(true);
    rt_.run_frames(3, dt_);
    EXPECT_EQ(probe_->ticks, 0);
}

TEST_F(RoutineTest, DestructionEndsRoutinesAndReleasesTheirFrames) {
    bool released = false;
    probe_->frame_released = &released;
    probe_->start_routine(probe_->tick_every_frame());
    rt_.run_frames(2, dt_);
    object_->destroy();
    // Unlike hiding, destruction is deferred: the coroutine frame survives the call to destroy and
    // goes during the next frame.
    EXPECT_FALSE(released);
    rt_.frame(dt_);
    EXPECT_TRUE(released);
    EXPECT_EQ(rt_.scheduler().routine_count(), 0u);
}

TEST_F(RoutineTest, ARoutineEndingAnotherAsItsFrameGoesEndsBoth) {
    bool released = false;
    probe_->frame_released = &released;
    Scheduler::Id ticker = probe_->start_routine(probe_->tick_every_frame());
    Scheduler::Id stopper = probe_->start_routine(probe_->stop_on_release(&ticker));
    rt_.run_frames(2);
    // Destroying the stopper's frame runs its guard, which calls stop_routine again while this
    // call is still under way. The scheduler has to cope with that nested change to its routines.
    probe_->stop_routine(stopper);
    EXPECT_FALSE(rt_.scheduler().running(stopper));
    EXPECT_FALSE(rt_.scheduler().running(ticker));
    EXPECT_TRUE(released);
    rt_.run_frames(2);
    EXPECT_EQ(probe_->ticks, 2);
    EXPECT_EQ(rt_.scheduler().routine_count(), 0u);
}

TEST_F(RoutineTest, ARoutineStartedByARoutineRunsAtOnceAndTheFirstGoesOn) {
    std::vector<std::string> steps;
    // Plain static functions take the references as parameters, which are copied into the
    // coroutine frame. Captures of a lambda would live in the lambda object and could be gone by
    // the time the routine resumes.
    struct Nested {
        static Routine inner(std::vector<std::string>& s) {
            s.push_back("inner starts");
            co_await next_frame();
            s.push_back("inner resumes");
        }
        static Routine outer(RoutineProbe& p, std::vector<std::string>& s) {
            s.push_back("outer starts");
            // The inner routine runs up to its first co_await inside this call, then control
            // returns here.
            p.start_routine(inner(s));
            s.push_back("outer goes on");
            co_await next_frame();
            s.push_back("outer resumes");
        }
    };
    probe_->start_routine(Nested::outer(*probe_, steps));
    rt_.run_frames(2);
    // The inner routine reached its wait first, yet the outer one resumes first, so the order
    // follows when routines were started and not when they began to wait.
    EXPECT_EQ(steps, (std::vector<std::string>{"outer starts", "inner starts", "outer goes on",
                                               "outer resumes", "inner resumes"}));
}

TEST_F(RoutineTest, AFailingRoutineIsLoggedAndTheOthersGoOn) {
    // Started first, so the failure comes up before the ticker's turn in the same frame; the
    // ticker must still get all 4 ticks.
    probe_->start_routine(probe_->throw_after_a_frame());
    probe_->start_routine(probe_->tick_every_frame());
    rt_.run_frames(4, dt_);
    EXPECT_TRUE(rt_.log().contains("routine failed: boom"));
    EXPECT_EQ(probe_->ticks, 4);
}

TEST_F(RoutineTest, AScheduledCallStillRunsWhenItsObjectIsHidden) {
    int calls = 0;
    probe_->invoke(0.5, [&] { ++calls; });
    object_->set_active(false);
    // Half a second is 30 frames at 1/60 s, so nothing may happen in the first 29. The 60 frames
    // at the end show that the call does not repeat.
    rt_.run_frames(29, dt_);
    EXPECT_EQ(calls, 0);
    rt_.run_frames(1, dt_);
    EXPECT_EQ(calls, 1);
    rt_.run_frames(60, dt_);
    EXPECT_EQ(calls, 1);
}

TEST_F(RoutineTest, AScheduledCallIsDroppedWhenItsObjectIsDestroyed) {
    int calls = 0;
    probe_->invoke(0.5, [&] { ++calls; });
    EXPECT_TRUE(probe_->is_invoking());
    object_->destroy();
    // Twice the delay is run, so a call that was merely late would also be noticed.
    rt_.run_frames(60, dt_);
    EXPECT_EQ(calls, 0);
}

TEST_F(RoutineTest, AScheduledCallMayScheduleAnother) {
    std::vector<std::int64_t> at;
    probe_->invoke(0.1, [&] {
        at.push_back(rt_.clock().frame());
        // Scheduled while the runtime is in the middle of making a call. The inner delay counts
        // from that moment: 6 frames for the first and 6 more give 12. Both lambdas refer to the
        // test's own list, so it doesn't matter that the outer one may be gone by then.
        probe_->invoke(0.1, [&] { at.push_back(rt_.clock().frame()); });
    });
    const std::int64_t begun = rt_.clock().frame();
    rt_.run_frames(20, dt_);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[0] - begun, 6);
    EXPECT_EQ(at[1] - begun, 12);
}

// Enough owners that ended entries are dropped in batches while others go on: every survivor
// keeps its routine and its call, and nothing of the destroyed ones runs again.
TEST_F(RoutineTest, DestroyingManyOwnersLeavesTheOthersRoutinesAndCallsRunning) {
    constexpr int kOwners = 200;
    std::vector<RoutineProbe*> probes;
    std::vector<int> calls(kOwners, 0);
    for (int i = 0; i < kOwners; ++i) {
        auto& p = rt_.create_object("P" + std::to_string(i)).add_component<RoutineProbe>();
        p.start_routine(p.tick_every_frame());
        // i is captured by value because the loop variable is gone when the call runs, and calls
        // has its full size from the start, so its elements don't move.
        p.invoke(0.5, [&calls, i] { ++calls[i]; });
        probes.push_back(&p);
    }
    rt_.run_frames(2, dt_);
    for (int i = 0; i < kOwners; i += 2) probes[i]->object().destroy();
    // Destruction takes effect during this frame, after which the 100 odd-numbered owners have a
    // routine left. The even pointers in probes must not be used from here on.
    rt_.frame(dt_);
    EXPECT_EQ(rt_.scheduler().routine_count(), static_cast<std::size_t>(kOwners / 2));
    // Survivors started later go on too, after the lists were compacted.
    probe_->start_routine(probe_->tick_every_frame());
    rt_.run_frames(40, dt_);
    for (int i = 1; i < kOwners; i += 2) {
        // Frames seen by a survivor: 2 before the destruction, 1 with it and 40 after, 43 in all.
        // Its call was due at frame 30 and so has run once.
        EXPECT_EQ(probes[i]->ticks, 43) << i;
        EXPECT_EQ(calls[i], 1) << i;
        EXPECT_FALSE(probes[i]->is_invoking()) << i;
    }
    for (int i = 0; i < kOwners; i += 2) EXPECT_EQ(calls[i], 0) << i;
    EXPECT_EQ(probe_->ticks, 40);
    // The 100 survivors and the routine started late on the fixture's own probe make 101.
    EXPECT_EQ(rt_.scheduler().routine_count(), static_cast<std::size_t>(kOwners / 2 + 1));
}

}  // namespace
}  // namespace qv
