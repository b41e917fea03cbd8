/*
 * Plays the start-up from the consent scene to the menu on a full runtime with local services, and
 * judges it by the trace. The runtime passes each trace line to a sink that stores it; first()
 * finds the earliest line with given fields, and comparing positions gives the order of events. A
 * test calls launch() itself, after setting the network state, because launching loads the first
 * scene. The offline test counts ad requests over simulated time and then restores the network.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "engine/scene/component.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "platform/local/local_services.h"
#include "platform/runtime_host.h"
#include "tests/support/temp_folder.h"

namespace qv::game {
namespace {

// The start-up scenes of tests/scenes/startup played with the local service stand-ins, as the
// simulator plays them: consent -> "Splash" -> the stand-in "MainMenu".
class StartupScenesTest : public ::testing::Test {
protected:
    StartupScenesTest() {
        const std::filesystem::path content = QV_SOURCE_DIR "/tests/scenes/startup";
        // The settings are read first because the runtime is built with them.
        settings_ = nlohmann::json::parse(std::ifstream(content / "settings.json"));
        remote_ = nlohmann::json::parse(std::ifstream(content / "remote_config.json"));
        rt_ = std::make_unique<Runtime>(
            RuntimeOptions{.content_dir = content, .data_dir = data_, .settings = settings_});
        // Installed before anything is loaded, so that the trace holds the scene loads and service
        // calls from the start.
        rt_->trace_sink = [this](const nlohmann::json& j) { trace_.push_back(j); };
        rt_->load_build_list();
    }
    ~StartupScenesTest() override {
        // The order matters: the runtime stops while its services still exist, then the services
        // go before the host they were built on, and the host before the runtime it refers to.
        rt_->shutdown();
        local_.reset();
        host_.reset();
        rt_.reset();
    }

    void launch() {
        host_ = std::make_unique<platform::RuntimeHost>(*rt_);
        local_ = std::make_unique<platform::LocalServices>(*host_, settings_, remote_);
        auto& s = local_->services();
        // All services are provided before scene 0 is requested, so its components can find them
        // when they start. The frame at the end carries out the load.
        rt_->provide<platform::AdSdk>(&s.ads);
        rt_->provide<platform::Mediation>(&s.mediation);
        rt_->provide<platform::RemoteConfig>(&s.remote_config);
        rt_->provide<platform::Analytics>(&s.analytics);
        rt_->provide<platform::Consent>(&s.consent);
        rt_->load_scene(0);
        rt_->run_frames(1);
    }
    void set(const char* name, const char* value) {
        std::string err;
        // ASSERT_TRUE leaves only this helper; the calling test goes on after a failure.
        ASSERT_TRUE(local_->set(name, value, err)) << err;
    }
    // Position in the trace of the first line with these fields, or -1.
    int first(const nlohmann::json& fields) const {
        // Matches a subset: a line may hold more fields than were asked for, so {"kind":
        // "consent"} finds any consent line.
        for (std::size_t i = 0; i < trace_.size(); ++i) {
            bool all = true;
            // contains() comes first because reading a missing key through a const json object is
            // undefined.
            for (auto& [k, v] : fields.items())
                if (!trace_[i].contains(k) || trace_[i][k] != v) all = false;
            if (all) return static_cast<int>(i);
        }
        return -1;
    }

    nlohmann::json settings_, remote_;
    test_support::TempFolder folder_{"qv-startup"};
    const std::filesystem::path data_ = folder_ / "data";
    std::unique_ptr<Runtime> rt_;
    std::unique_ptr<platform::RuntimeHost> host_;
    std::unique_ptr<platform::LocalServices> local_;
    // The sink writes here, so the runtime must be gone before this vector is; the destructor body
    // sees to that.
    std::vector<nlohmann::json> trace_;
};

TEST_F(StartupScenesTest, ConsentSplashAndMenuInOrder) {
    launch();
    rt_->run_for(2);
    ASSERT_TRUE(local_->consent_form_up());
    EXPECT_EQ(rt_->active_scene_name(), "Consent");
    set("consent.answer", "obtained");
    rt_->run_for(2);
    ASSERT_EQ(rt_->active_scene_name(), "Splash");
    rt_->run_for(10.5);
    EXPECT_EQ(rt_->active_scene_name(), "MainMenu");

    const int fetch = first({{"kind", "remote"}, {"call", "fetch"}});
    const int banner = first({{"kind", "ad"}, {"call", "create_banner_view"}, {"view", "banner"}});
    const int rect = first({{"kind", "ad"}, {"call", "create_banner_view"}, {"view", "rectangle"}});
    const int inter = first({{"kind", "ad"}, {"call", "load_interstitial"}});
    const int hidden = first({{"kind", "ad"}, {"call", "hide"}, {"view", "rectangle"}});
    const int form = first({{"kind", "consent"}, {"call", "show_form"}});
    const int splash = first({{"kind", "scene"}, {"scene", "Splash"}});
    const int rect_shown = first({{"kind", "ad"}, {"call", "show"}, {"view", "rectangle"}});
    const int menu = first({{"kind", "scene"}, {"scene", "MainMenu"}});
    // A missing event has position -1 and would pass as the earliest in the comparisons below, so
    // presence is checked first.
    for (int at : {fetch, banner, rect, inter, hidden, form, splash, rect_shown, menu})
        ASSERT_GE(at, 0);
    EXPECT_LT(fetch, banner);
    EXPECT_LT(banner, rect);
    EXPECT_LT(rect, inter);
    EXPECT_LT(inter, hidden);
    EXPECT_LT(hidden, form);
    EXPECT_LT(form, splash);
    EXPECT_LT(splash, rect_shown);  // the loading rectangle, 5 seconds into the splash
    EXPECT_LT(rect_shown, menu);
}

TEST_F(StartupScenesTest, NoNetworkSkipsTheConsentSdk) {
    // Set before launch(), since the consent scene starts there and would otherwise find a
    // network.
    rt_->set_network_reachable(false);
    launch();
    rt_->run_frames(2);
    EXPECT_EQ(rt_->active_scene_name(), "Splash");
    EXPECT_EQ(first({{"kind", "consent"}}), -1);
}

TEST_F(StartupScenesTest, TenMinutesOfflineMakeAtMostFifteenBannerRequests) {
    rt_->set_network_reachable(false);
    launch();
    rt_->run_for(600, 0.1);
    int requests = 0;
    for (auto& j : trace_)
        if (j.value("call", "") == "create_banner_view" && j.value("view", "") == "banner")
            ++requests;
    // Between 10 and 15 requests in 600 seconds is one every 40 to 60 seconds on average. The
    // lower bound catches retries that stop altogether.
    EXPECT_LE(requests, 15);
    EXPECT_GE(requests, 10);

    rt_->set_network_reachable(true);  // back online: the next paced request gets its banner
    // 70 seconds is longer than the slowest average gap allowed above, so a request falls within
    // it.
    rt_->run_for(70, 0.1);
    EXPECT_TRUE(rt_->log().contains("Banner view loaded an ad with response : "));
}

}  // namespace
}  // namespace qv::game
