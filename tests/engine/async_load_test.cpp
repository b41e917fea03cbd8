#include <gtest/gtest.h>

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
        content_.build_list({"Current", "Next", "Broken"});
        content_.scene("Current",
                       {{{"name", "Ticker"}, {"components", {{{"type", "UpdateCounter"}}}}}});
        content_.scene("Next", {{{"name", "Arrived"}}});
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

}  // namespace
}  // namespace qv
