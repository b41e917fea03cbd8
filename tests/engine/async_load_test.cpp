#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "tests/engine/engine_test_support.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

class UpdateCounter : public Component {
public:
    int updates = 0;
    void update() override { ++updates; }
    static void bind(Binder<UpdateCounter>&) {}
};
QV_COMPONENT(UpdateCounter);

// Holds the loader's worker thread until the test lets it go.
class Gate {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        arrived_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return open_; });
    }
    void wait_for_arrival() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return arrived_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool arrived_ = false;
    bool open_ = false;
};

// The worker is a real thread: the test waits for it, never for a time.
bool wait_until_built(const AsyncLoad& op) {
    for (int i = 0; i < 20000 && !op.built(); ++i) std::this_thread::sleep_for(1ms);
    return op.built();
}

class AsyncLoadTest : public ::testing::Test {
protected:
    AsyncLoadTest() {
        content_.build_list({"Current", "Next", "Broken", "Third"});
        content_.scene("Current",
                       {{{"name", "Ticker"}, {"components", {{{"type", "UpdateCounter"}}}}}});
        content_.scene("Next", {{{"name", "Arrived"}}});
        content_.scene("Third", {{{"name", "Third arrived"}}});
        content_.content_.write("scenes/Broken.json", "{\"objects\": [");
    }
    ~AsyncLoadTest() override { gate_.open(); }  // before any runtime joins the worker

    std::unique_ptr<Runtime> start(bool deterministic = true) {
        auto o = content_.options();
        o.deterministic_loads = deterministic;
        auto rt = content_.start(o);
        rt->before_background_build = [this](const std::string&) { gate_.pass(); };
        return rt;
    }
    int updates(Runtime& rt) {
        return rt.find_object("Ticker")->get_component<UpdateCounter>()->updates;
    }

    Gate gate_;
    engine_test::ContentFixture content_;
};

TEST_F(AsyncLoadTest, AHeldLoadNeverSwitchesAndSwitchesAtTheEndOfTheFrameItIsAllowed) {
    auto rt = start();
    auto op = rt->load_scene_async("Next");
    op->allow_activation(false);
    gate_.wait_for_arrival();

    // However long the build takes, the current scene goes on.
    rt->run_frames(30);
    EXPECT_EQ(rt->active_scene_name(), "Current");
    EXPECT_EQ(updates(*rt), 30);
    EXPECT_LT(op->progress(), 0.9f);
    EXPECT_FALSE(op->built());

    gate_.open();
    ASSERT_TRUE(wait_until_built(*op));
    rt->run_frames(30);
    EXPECT_EQ(rt->active_scene_name(), "Current");
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->is_done());

    op->allow_activation(true);
    rt->frame(1.0 / 60);
    EXPECT_EQ(rt->active_scene_name(), "Next");
    EXPECT_EQ(rt->active_scene_index(), 1);
    EXPECT_NE(rt->find_object("Arrived"), nullptr);
    EXPECT_TRUE(op->is_done());
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
}

// A build over in a moment does not fill the loading bar: it fills over the wait the player has.
TEST_F(AsyncLoadTest, TheShownProgressFollowsTheExpectedWaitOnceTheBuildIsDone) {
    auto rt = start();
    auto op = rt->load_scene_async("Next");
    op->allow_activation(false);
    op->expect_wait(rt->clock().time(), 2.0);
    EXPECT_FLOAT_EQ(op->shown_progress(rt->clock().time()), 0.f);
    gate_.open();
    ASSERT_TRUE(wait_until_built(*op));
    rt->run_for(0.5);
    EXPECT_NEAR(op->shown_progress(rt->clock().time()), 0.25f, 0.02f);
    rt->run_for(2.0);
    EXPECT_FLOAT_EQ(op->shown_progress(rt->clock().time()), 1.f);
}

TEST_F(AsyncLoadTest, AnAllowedLoadSwitchesAtTheEndOfTheFirstFrameHoweverSlowTheWorker) {
    auto rt = start();
    rt->before_background_build = [](const std::string&) { std::this_thread::sleep_for(50ms); };
    auto op = rt->load_scene_async("Next");
    rt->frame(1.0 / 60);
    EXPECT_EQ(rt->active_scene_name(), "Next");
    EXPECT_TRUE(op->is_done());
}

TEST_F(AsyncLoadTest, TheWindowsLoadSwitchesOnlyOnceTheBuildIsDone) {
    auto rt = start(/*deterministic=*/false);
    auto op = rt->load_scene_async("Next");
    EXPECT_TRUE(op->activation_allowed());
    gate_.wait_for_arrival();
    rt->run_frames(10);
    EXPECT_EQ(rt->active_scene_name(), "Current");

    gate_.open();
    ASSERT_TRUE(wait_until_built(*op));
    rt->frame(1.0 / 60);
    EXPECT_EQ(rt->active_scene_name(), "Next");
}

TEST_F(AsyncLoadTest, AFailedBackgroundLoadIsLoggedAndTheSceneStays) {
    auto rt = start();
    gate_.open();
    auto op = rt->load_scene_async("Broken");
    rt->run_frames(2);
    EXPECT_TRUE(op->failed());
    EXPECT_NE(op->error().find("Broken.json"), std::string::npos) << op->error();
    EXPECT_EQ(rt->active_scene_name(), "Current");
    EXPECT_TRUE(rt->log().contains("scene load failed"));
}

TEST_F(AsyncLoadTest, ABackgroundLoadOfASceneOutsideTheBuildListFailsAtOnce) {
    auto rt = start();
    auto op = rt->load_scene_async("Elsewhere");
    EXPECT_TRUE(op->failed());
    rt->frame(1.0 / 60);
    EXPECT_EQ(rt->active_scene_name(), "Current");
}

// A load started while another is held does not take the first one's place: each is held
// until it is allowed, and each then switches to its own scene.
TEST_F(AsyncLoadTest, TwoHeldLoadsEachActivateTheirOwnScene) {
    auto rt = start();
    gate_.open();
    auto first = rt->load_scene_async("Next");
    first->allow_activation(false);
    auto second = rt->load_scene_async("Third");
    second->allow_activation(false);
    ASSERT_TRUE(wait_until_built(*first) && wait_until_built(*second));
    rt->run_frames(5);
    EXPECT_EQ(rt->active_scene_name(), "Current");
    EXPECT_EQ(rt->held_loads(), 2u);

    first->allow_activation(true);
    rt->frame(1.0 / 60);
    EXPECT_EQ(rt->active_scene_name(), "Next");
    EXPECT_TRUE(first->is_done());
    EXPECT_FALSE(second->is_done()) << "still held";
    rt->run_frames(5);
    EXPECT_EQ(rt->active_scene_name(), "Next");

    second->allow_activation(true);
    rt->frame(1.0 / 60);
    EXPECT_EQ(rt->active_scene_name(), "Third");
    EXPECT_TRUE(second->is_done());
    EXPECT_EQ(rt->held_loads(), 0u);
}

// Loads still held, built or building, when the run ends, ordered or abandoned: every worker
// is joined before the loader goes, and a load the game still holds outlives the runtime
// harmlessly. (The sanitized run checks that nothing is read after it is freed.)
TEST_F(AsyncLoadTest, EndingARunWithHeldLoadsIsClean) {
    for (bool orderly : {true, false}) {
        std::shared_ptr<AsyncLoad> built, building;
        {
            auto rt = start();
            gate_.open();
            built = rt->load_scene_async("Next");
            built->allow_activation(false);
            ASSERT_TRUE(wait_until_built(*built));
            rt->before_background_build = [](const std::string&) {
                std::this_thread::sleep_for(20ms);
            };
            building = rt->load_scene_async("Third");
            building->allow_activation(false);
            rt->frame(1.0 / 60);
            if (!orderly) rt->abandon();
        }
        EXPECT_TRUE(built->built());
        EXPECT_TRUE(building->built()) << "joined before the runtime went";
        EXPECT_FALSE(built->is_done());
        built.reset();
        building.reset();
    }
}

// A scene that fails to load after start leaves no dead screen: the run goes back to the scene
// it was leaving, brought up afresh, or to the fallback when that scene was reloading itself;
// the player is told and the failure is counted, so a run asked to succeed can fail.
TEST_F(AsyncLoadTest, AFailedLoadGoesBackAndTellsThePlayer) {
    struct Case {
        const char* name;
        bool background;
        bool break_current;  // the failed load is the current scene's own reload
        const char* lands_in;
    };
    const Case cases[] = {{"load", false, false, "Current"},
                          {"background", true, false, "Current"},
                          {"reload", false, true, "Next"}};
    for (const Case& c : cases) {
        content_.scene("Current",
                       {{{"name", "Ticker"}, {"components", {{{"type", "UpdateCounter"}}}}}});
        auto o = content_.options();
        o.fallback_scene = "Next";
        auto rt = content_.start(o);
        rt->run_frames(3);
        Ref<Object> before = rt->find_object("Ticker")->ref();
        if (c.break_current) content_.content_.write("scenes/Current.json", "{\"objects\": [");
        const std::string target = c.break_current ? "Current" : "Broken";
        if (c.background)
            rt->load_scene_async(target);
        else
            rt->load_scene(target);
        rt->frame(1.0 / 60);
        EXPECT_EQ(rt->active_scene_name(), c.lands_in) << c.name;
        EXPECT_TRUE(before.empty()) << c.name << ": brought up afresh";
        EXPECT_EQ(rt->scene_load_failures(), 1) << c.name;
        ASSERT_EQ(rt->notices().size(), 1u) << c.name;
        EXPECT_NE(rt->notices()[0].text.find(target), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace qv
