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

    // The placements, each gated by its own remote flag (see kFlags); the scene binds them by
    // these names from the same table.
    // Rectangle placements.
    void ShowRectangle_Pause() { place(&RemoteConfigManager::Rect_Pause); }
    void ShowRectangle_Complete() { place(&RemoteConfigManager::Rect_Comp); }
    // The rectangle stays where it was created (top right); only the flag differs.
    void ShowRectangle_Complete_Bottom_Right() { place(&RemoteConfigManager::_rectBottomRight); }
    void ShowRectangle_Fail() { place(&RemoteConfigManager::Rect_Fail); }
    void ShowRectangle_Setting() { place(&RemoteConfigManager::Rect_Setting); }
    void ShowRectangle_MainMenu_Settings() { place(&RemoteConfigManager::Rect_MainMenu_Settings); }
    void ShowRectangle_Loading() { place(&RemoteConfigManager::Rect_Loading); }
    void ShowRectangle_Exit() { place(&RemoteConfigManager::Rect_Exit); }
    void ShowRectangle_RateUs() { place(&RemoteConfigManager::Rect_RateUs); }
    void HideRectangle();

    // Interstitial placements.
    void Show_Admob_Interstitial_Restart() { place(&RemoteConfigManager::Inter_Restart); }
    void Show_Admob_Interstitial_Home() { place(&RemoteConfigManager::Inter_Home); }
    void Show_Admob_Interstitial_Next() { place(&RemoteConfigManager::Inter_Next); }
    void Show_Admob_Interstitial_RateUs() { place(&RemoteConfigManager::Inter_RateUs); }
    void Show_Admob_Interstitial_Pause() { place(&RemoteConfigManager::Inter_Pause); }
    void Show_Admob_Interstitial_Exit() { place(&RemoteConfigManager::Inter_Exit); }
    void Show_Admob_Interstitial_MainMenu_Gameplay() {
        place(&RemoteConfigManager::Inter_MainMenu_Gameplay);
    }
    void Show_Admob_Interstitial_MainMenu() { place(&RemoteConfigManager::Inter_MainMenu); }
    void Show_Admob_Interstitial_ModeSelection() { place(&RemoteConfigManager::Inter_ModeSel); }
    void Show_Admob_Interstitial_LevelSelection() { place(&RemoteConfigManager::Inter_LevelSel); }
    void Show_Admob_Interstitial_PlayerSelection() { place(&RemoteConfigManager::Inter_PlayerSel); }
    void Show_Admob_Interstitial_BikeSelection() { place(&RemoteConfigManager::Inter_BikeSel); }
    void Show_Admob_Interstitial_Garage() { place(&RemoteConfigManager::Inter_Garage); }
    void Show_Admob_Interstitial_Store() { place(&RemoteConfigManager::Inter_Store); }
    void Show_Admob_Interstitial_Setting() { place(&RemoteConfigManager::Inter_Setting); }
    void Show_Admob_Interstitial_Complete() { place(&RemoteConfigManager::Inter_Comp); }
    void Show_Admob_Interstitial_Lose() { place(&RemoteConfigManager::Inter_Lose); }

    // Bottom-banner placements: all six show the same bottom banner.
    void ShowTopBanner_Menu() { place(&RemoteConfigManager::Banner_Menu); }
    void ShowTopBanner_GamePlay() { place(&RemoteConfigManager::Banner_GamePlay); }
    void ShowTopBanner_Splash() { place(&RemoteConfigManager::Banner_Splash); }
    void ShowAdaptiveBanner_TapToPlay() { place(&RemoteConfigManager::Tap_To_Play_AdaptiveBanner); }
    void ShowAdaptiveBanner_Settings() { place(&RemoteConfigManager::Settings_AdaptiveBanner); }
    void ShowAdaptiveBanner_Gameplay() { place(&RemoteConfigManager::Gameplay_AdaptiveBanner); }
    // Hides the mediation package's banner, not the bottom banner.
    void HideTopBanner();

    void app_open() { place(&RemoteConfigManager::App_Open); }

    // Whether the menu shows its rate-us panel.
    bool ShowRateUsPanel() const;

    static void bind(Binder<RemoteConfigManager>& b);

    // What a placement shows.
    enum class Ad { Rectangle, Banner, Interstitial, AppOpen, None };
    // One remote flag: the field it fills, the remote key it is read from, and the placement it
    // gates: the operation's name and the ad it shows. The rate-us flag gates no ad; the menu
    // reads it through ShowRateUsPanel.
    struct Flag {
        bool RemoteConfigManager::*field;
        const char* key;
        const char* op;
        Ad ad;
    };
    static const Flag kFlags[34];

private:
    // Shows the ad of the placement that `flag` gates, when the flag is up.
    void place(bool RemoteConfigManager::*flag);
    void place(const Flag& flag);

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
