#pragma once

#include <optional>

#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "platform/remote_config/remote_config.h"

namespace qv::game {

// The ad placement policy: one operation per named moment of play, each showing its ad only
// while its remote flag is true. Flags start false and are filled by the one fetch of the
// object, so nothing shows before the fetch has completed. Callers go through `instance`;
// a call through an empty `instance` does nothing.
class RemoteConfigManager : public Component {
public:
    // Held by the running game, one per run: a new run starts with it empty.
    static Ref<RemoteConfigManager>& instance(Runtime& rt) { return rt.instance<RemoteConfigManager>(); }

    // Sent with the fetch; the game has no user or app attributes to report.
    using userAttributes = platform::UserAttributes;
    using appAttributes = platform::AppAttributes;

    void awake() override;
    void on_destroy() override;

    // The fetch-completed handler: reads all 34 flags from the configuration now in force.
    void Intialize_Ads(const platform::FetchResponse& response);

    // Rectangle placements.
    void ShowRectangle_Pause();
    void ShowRectangle_Complete();
    void ShowRectangle_Complete_Bottom_Right();
    void ShowRectangle_Fail();
    void ShowRectangle_Setting();
    void ShowRectangle_MainMenu_Settings();
    void ShowRectangle_Loading();
    void ShowRectangle_Exit();
    void ShowRectangle_RateUs();
    void HideRectangle();

    // Interstitial placements.
    void Show_Admob_Interstitial_Restart();
    void Show_Admob_Interstitial_Home();
    void Show_Admob_Interstitial_Next();
    void Show_Admob_Interstitial_RateUs();
    void Show_Admob_Interstitial_Pause();
    void Show_Admob_Interstitial_Exit();
    void Show_Admob_Interstitial_MainMenu_Gameplay();
    void Show_Admob_Interstitial_MainMenu();
    void Show_Admob_Interstitial_ModeSelection();
    void Show_Admob_Interstitial_LevelSelection();
    void Show_Admob_Interstitial_PlayerSelection();
    void Show_Admob_Interstitial_BikeSelection();
    void Show_Admob_Interstitial_Garage();
    void Show_Admob_Interstitial_Store();
    void Show_Admob_Interstitial_Setting();
    void Show_Admob_Interstitial_Complete();
    void Show_Admob_Interstitial_Lose();

    // Bottom-banner placements: all six show the same bottom banner.
    void ShowTopBanner_Menu();
    void ShowTopBanner_GamePlay();
    void ShowTopBanner_Splash();
    void ShowAdaptiveBanner_TapToPlay();
    void ShowAdaptiveBanner_Settings();
    void ShowAdaptiveBanner_Gameplay();
    // Hides the mediation package's banner, not the bottom banner.
    void HideTopBanner();

    void app_open();

    // Whether the menu shows its rate-us panel.
    bool ShowRateUsPanel() const;

    static void bind(Binder<RemoteConfigManager>& b);

    // One remote flag: the field it fills and the remote key it is read from.
    struct Flag {
        bool RemoteConfigManager::*field;
        const char* key;
    };
    static const Flag kFlags[34];

private:
    void show_rectangle(bool flag);
    void show_banner(bool flag);
    void show_interstitial(bool flag);

    bool Rect_Pause = false;
    bool Rect_Comp = false;
    bool Rect_Fail = false;
    bool Rect_Setting = false;
    bool Rect_Loading = false;
    bool Rect_Exit = false;
    bool Rect_RateUs = false;
    bool Rect_MainMenu_Settings = false;
    bool Inter_Restart = false;
    bool Inter_Home = false;
    bool Inter_Next = false;
    bool Inter_Pause = false;
    bool Inter_Exit = false;
    bool Inter_MainMenu = false;
    bool Inter_ModeSel = false;
    bool Inter_RateUs = false;
    bool Inter_MainMenu_Gameplay = false;
    bool Inter_LevelSel = false;
    bool Inter_PlayerSel = false;
    bool Inter_Setting = false;
    bool Inter_Comp = false;
    bool Inter_Lose = false;
    bool Inter_BikeSel = false;
    bool Inter_Garage = false;
    bool Inter_Store = false;
    bool Banner_Menu = false;
    bool Banner_GamePlay = false;
    bool Banner_Splash = false;
    bool Tap_To_Play_AdaptiveBanner = false;
    bool Settings_AdaptiveBanner = false;
    bool Gameplay_AdaptiveBanner = false;
    bool App_Open = false;
    bool _rectBottomRight = false;
    bool rateUsPanel = false;

    platform::RemoteConfig* config_ = nullptr;  // the service subscribed to, for unsubscribing
    std::optional<platform::RemoteConfig::Subscription> subscription_;
};

}  // namespace qv::game
