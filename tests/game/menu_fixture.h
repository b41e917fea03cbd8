#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/preferences.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/ui.h"
#include "game/ads/adsmanager.h"
#include "game/ads/remote_config_manager.h"
#include "game/menu/main_menu_handler.h"
#include "game/services/firebase_initializer.h"
#include "platform/testing/fake_services.h"
#include "tests/support/temp_folder.h"

namespace qv::game::testing {

// The test menu of tests/scenes/menu ("MainMenu" wired field by field, and stand-ins of the
// three level scenes) on a runtime with every service faked. The data folder is the test's own,
// so restart() plays a second run of the app on the same progress store.
class MenuFixture : public ::testing::Test {
protected:
    static std::filesystem::path content() { return QV_SOURCE_DIR "/tests/scenes/menu"; }

    MenuFixture() {
        settings_ = nlohmann::json::parse(std::ifstream(content() / "settings.json"));
        make_runtime();
    }
    ~MenuFixture() override {
        rt_->shutdown();
        rt_.reset();
    }

    Runtime& rt() { return *rt_; }
    Preferences& prefs() { return rt_->prefs(); }

    // The long-lived objects the start-up scenes leave behind: the ad manager, the placement
    // policy and the analytics sender, kept across scene changes. Their fetch completes with
    // every flag off; tests set flags with flags().
    void start_services() {
        Object& services = rt_->create_object("Services");
        services.add_component<Adsmanager>();
        services.add_component<RemoteConfigManager>();
        services.add_component<FirebaseInitializer>();
        rt_->run_frames(1);
        fakes_->remote_config.complete_fetch();
    }

    // Brings the menu scene up (creation steps at once) and runs its first frame (start steps).
    // The services come up first unless a test did so already.
    void open_menu() {
        if (!rt_->find_object("Services")) start_services();
        auto scene = rt_->loader().load_file(content() / "scenes" / "MainMenu.json", "MainMenu");
        scene->set_build_index(rt_->build_index_of("MainMenu"));
        rt_->enter_scene(std::move(scene));
        rt_->run_frames(1);
        menu = rt_->find_components<MainMenuHandler>().at(0);
        if (!interstitial) interstitial = fakes_->ads.deliver_interstitial();
    }
    // Ends this run as the app's end does (the menu is destroyed and flushes) and starts a new
    // run with fresh services on the same data folder.
    void restart() {
        rt_->shutdown();
        rt_.reset();
        interstitial.reset();
        make_runtime();
    }

    Object* obj(const std::string& name) const {
        Object* o = rt_->find_object(name);
        EXPECT_NE(o, nullptr) << "no object " << name;
        return o;
    }
    bool active(const std::string& name) const {
        Object* o = obj(name);
        return o && o->active_self();
    }
    void set_active(const std::string& name, bool on) {
        if (Object* o = obj(name)) o->set_active(on);
    }
    std::string text(const std::string& name) const {
        Object* o = obj(name);
        auto* t = o ? o->get_component<Text>() : nullptr;
        return t ? t->text : "<no text>";
    }
    Button& button(const std::string& name) const { return *obj(name)->get_component<Button>(); }

    // Fills the placement policy's flags as a completed remote fetch does.
    void flags(const std::vector<std::string>& on) {
        fakes_->remote_config.values.clear();
        for (const auto& key : on) fakes_->remote_config.values[key] = true;
        fakes_->remote_config.complete_fetch();
    }
    void flags_all_but(const std::vector<std::string>& off) {
        std::vector<std::string> on;
        for (const auto& f : RemoteConfigManager::kFlags)
            if (std::find(off.begin(), off.end(), f.key) == off.end()) on.push_back(f.key);
        flags(on);
    }

    std::vector<std::string> event_names() const {
        std::vector<std::string> out;
        for (const auto& e : fakes_->analytics.events) out.push_back(e.name);
        return out;
    }

    platform::testing::FakeServices& fakes() { return *fakes_; }
    platform::testing::FakeMediation& mediation() { return fakes_->mediation; }

    MainMenuHandler* menu = nullptr;
    std::shared_ptr<platform::testing::FakeInterstitialAd> interstitial;

private:
    void make_runtime() {
        // Fresh fakes for every run; the old ones go only after the old runtime has.
        fakes_ = std::make_unique<platform::testing::FakeServices>();
        rt_ = std::make_unique<Runtime>(
            RuntimeOptions{.content_dir = content(), .data_dir = data_, .settings = settings_});
        rt_->load_build_list();
        rt_->provide<platform::AdSdk>(&fakes_->ads);
        rt_->provide<platform::Mediation>(&fakes_->mediation);
        rt_->provide<platform::RemoteConfig>(&fakes_->remote_config);
        rt_->provide<platform::Analytics>(&fakes_->analytics);
        rt_->provide<platform::RatePrompt>(&fakes_->rate);
        menu = nullptr;
    }

    test_support::TempFolder folder_{"qv-menu"};
    const std::filesystem::path data_ = folder_ / "data";
    nlohmann::json settings_;
    std::unique_ptr<platform::testing::FakeServices> fakes_;
    std::unique_ptr<Runtime> rt_;
};

}  // namespace qv::game::testing
