#include "game/ads/remote_config_manager.h"

#include "engine/scene/runtime.h"
#include "game/ads/adsmanager.h"
#include "platform/mediation/mediation.h"

namespace qv::game {

using RCM = RemoteConfigManager;

// The keys are the remote configuration's own and irregular on purpose ("Rec_" for most
// rectangles but "Rect_BottomRight", "Int_LevelsSelection", "Banner_Gameplay" against
// "Int_MainMenu_GamePlay"): they must match what the service side holds.
const RCM::Flag RCM::kFlags[34] = {
    {&RCM::Rect_Pause, "Rec_OnPause"},
    {&RCM::Rect_Comp, "Rec_OnComplete"},
    {&RCM::Rect_Fail, "Rec_OnFail"},
    {&RCM::Rect_Setting, "Rec_OnSetting"},
    {&RCM::Rect_Loading, "Rec_OnLoading"},
    {&RCM::Rect_Exit, "Rec_OnExit"},
    {&RCM::Rect_RateUs, "Rec_OnRateUs"},
    {&RCM::Rect_MainMenu_Settings, "Rec_OnMainMenu_Settings"},
    {&RCM::Inter_Restart, "Int_Restart"},
    {&RCM::Inter_Home, "Int_Home"},
    {&RCM::Inter_Next, "Int_Next"},
    {&RCM::Inter_Pause, "Int_Pause"},
    {&RCM::Inter_Exit, "Int_Exit"},
    {&RCM::Inter_MainMenu, "Int_MainMenu"},
    {&RCM::Inter_ModeSel, "Int_ModeSelection"},
    {&RCM::Inter_RateUs, "Int_RateUs"},
    {&RCM::Inter_MainMenu_Gameplay, "Int_MainMenu_GamePlay"},
    {&RCM::Inter_LevelSel, "Int_LevelsSelection"},
    {&RCM::Inter_PlayerSel, "Int_PlayerSelection"},
    {&RCM::Inter_Setting, "Int_Setting"},
    {&RCM::Inter_Comp, "Int_Complete"},
    {&RCM::Inter_Lose, "Int_Lose"},
    {&RCM::Inter_BikeSel, "Int_BikeSelection"},
    {&RCM::Inter_Garage, "Int_Garage"},
    {&RCM::Inter_Store, "Int_Store"},
    {&RCM::Banner_Menu, "Banner_Menu"},
    {&RCM::Banner_GamePlay, "Banner_Gameplay"},
    {&RCM::Banner_Splash, "Banner_Splash"},
    {&RCM::Tap_To_Play_AdaptiveBanner, "Tap_To_Play_AdaptiveBanner"},
    {&RCM::Settings_AdaptiveBanner, "Settings_AdaptiveBanner"},
    {&RCM::Gameplay_AdaptiveBanner, "Gameplay_AdaptiveBanner"},
    {&RCM::App_Open, "App_Open"},
    {&RCM::_rectBottomRight, "Rect_BottomRight"},
    {&RCM::rateUsPanel, "RateUsPanel"},
};

void RCM::awake() {
    // The newest policy object wins without a check; callers only ever see `instance`.
    instance(runtime()) = Ref<RCM>(std::static_pointer_cast<RCM>(shared_from_this()));
    // Every later scene asks its placements through `instance`: the policy keeps its own object
    // alive across scene changes rather than rely on sharing one with the ad manager.
    object().make_persistent();
    config_ = runtime().service<platform::RemoteConfig>();
    if (!config_) {
        runtime().log().error(
            "RemoteConfigManager: no remote configuration service; every "
            "placement stays off.");
        return;
    }
    Ref<RCM> self = instance(runtime());
    subscription_ =
        config_->subscribe_fetch_completed([self](const platform::FetchResponse& response) {
            self.with([&](RCM& m) { m.Intialize_Ads(response); });
        });
    config_->fetch(userAttributes{}, appAttributes{});
}

void RCM::on_destroy() {
    if (config_ && subscription_) config_->unsubscribe_fetch_completed(*subscription_);
    subscription_.reset();
}

void RCM::Intialize_Ads(const platform::FetchResponse&) {
    // The response's status and origin are not examined: the values in force are read as they
    // are, and a key that is absent reads false.
    if (!config_) return;
    for (const auto& flag : kFlags) this->*flag.field = config_->get_bool(flag.key, false);
}

void RCM::show_rectangle(bool flag) {
    if (!flag) return;
    Adsmanager::instance(runtime()).with([](Adsmanager& ads) {
        if (ads._bannerRectangleView) ads._bannerRectangleView->show();
    });
}

void RCM::show_banner(bool flag) {
    if (!flag) return;
    Adsmanager::instance(runtime()).with([](Adsmanager& ads) {
        if (ads._bannerView) ads._bannerView->show();
    });
}

void RCM::show_interstitial(bool flag) {
    if (!flag) return;
    Adsmanager::instance(runtime()).with([](Adsmanager& ads) { ads.ShowAdmobIntersititial(); });
}

void RCM::ShowRectangle_Pause() {
    show_rectangle(Rect_Pause);
}
void RCM::ShowRectangle_Complete() {
    show_rectangle(Rect_Comp);
}
// The rectangle stays where it was created (top right); only the flag differs.
void RCM::ShowRectangle_Complete_Bottom_Right() {
    show_rectangle(_rectBottomRight);
}
void RCM::ShowRectangle_Fail() {
    show_rectangle(Rect_Fail);
}
void RCM::ShowRectangle_Setting() {
    show_rectangle(Rect_Setting);
}
void RCM::ShowRectangle_MainMenu_Settings() {
    show_rectangle(Rect_MainMenu_Settings);
}
void RCM::ShowRectangle_Loading() {
    show_rectangle(Rect_Loading);
}
void RCM::ShowRectangle_Exit() {
    show_rectangle(Rect_Exit);
}
void RCM::ShowRectangle_RateUs() {
    show_rectangle(Rect_RateUs);
}

void RCM::HideRectangle() {
    Adsmanager::instance(runtime()).with([](Adsmanager& ads) {
        if (ads._bannerRectangleView) ads._bannerRectangleView->hide();
    });
}

void RCM::Show_Admob_Interstitial_Restart() {
    show_interstitial(Inter_Restart);
}
void RCM::Show_Admob_Interstitial_Home() {
    show_interstitial(Inter_Home);
}
void RCM::Show_Admob_Interstitial_Next() {
    show_interstitial(Inter_Next);
}
void RCM::Show_Admob_Interstitial_RateUs() {
    show_interstitial(Inter_RateUs);
}
void RCM::Show_Admob_Interstitial_Pause() {
    show_interstitial(Inter_Pause);
}
void RCM::Show_Admob_Interstitial_Exit() {
    show_interstitial(Inter_Exit);
}
void RCM::Show_Admob_Interstitial_MainMenu_Gameplay() {
    show_interstitial(Inter_MainMenu_Gameplay);
}
void RCM::Show_Admob_Interstitial_MainMenu() {
    show_interstitial(Inter_MainMenu);
}
void RCM::Show_Admob_Interstitial_ModeSelection() {
    show_interstitial(Inter_ModeSel);
}
void RCM::Show_Admob_Interstitial_LevelSelection() {
    show_interstitial(Inter_LevelSel);
}
void RCM::Show_Admob_Interstitial_PlayerSelection() {
    show_interstitial(Inter_PlayerSel);
}
void RCM::Show_Admob_Interstitial_BikeSelection() {
    show_interstitial(Inter_BikeSel);
}
void RCM::Show_Admob_Interstitial_Garage() {
    show_interstitial(Inter_Garage);
}
void RCM::Show_Admob_Interstitial_Store() {
    show_interstitial(Inter_Store);
}
void RCM::Show_Admob_Interstitial_Setting() {
    show_interstitial(Inter_Setting);
}
void RCM::Show_Admob_Interstitial_Complete() {
    show_interstitial(Inter_Comp);
}
void RCM::Show_Admob_Interstitial_Lose() {
    show_interstitial(Inter_Lose);
}

void RCM::ShowTopBanner_Menu() {
    show_banner(Banner_Menu);
}
void RCM::ShowTopBanner_GamePlay() {
    show_banner(Banner_GamePlay);
}
void RCM::ShowTopBanner_Splash() {
    show_banner(Banner_Splash);
}
void RCM::ShowAdaptiveBanner_TapToPlay() {
    show_banner(Tap_To_Play_AdaptiveBanner);
}
void RCM::ShowAdaptiveBanner_Settings() {
    show_banner(Settings_AdaptiveBanner);
}
void RCM::ShowAdaptiveBanner_Gameplay() {
    show_banner(Gameplay_AdaptiveBanner);
}

void RCM::HideTopBanner() {
    if (auto* mediation = runtime().service<platform::Mediation>())
        mediation->hide_banner();
    else
        runtime().log().error("RemoteConfigManager: no ads-mediation service to hide its banner.");
}

void RCM::app_open() {
    if (!App_Open) return;
    auto* mediation = runtime().service<platform::Mediation>();
    if (!mediation) {
        runtime().log().error("RemoteConfigManager: no ads-mediation service for the app-open ad.");
        return;
    }
    if (mediation->is_app_open_available()) mediation->show_app_open();
}

bool RCM::ShowRateUsPanel() const {
    return rateUsPanel;
}

void RCM::bind(Binder<RCM>& b) {
    b.op("ShowRectangle_Pause", &RCM::ShowRectangle_Pause)
        .op("ShowRectangle_Complete", &RCM::ShowRectangle_Complete)
        .op("ShowRectangle_Complete_Bottom_Right", &RCM::ShowRectangle_Complete_Bottom_Right)
        .op("ShowRectangle_Fail", &RCM::ShowRectangle_Fail)
        .op("ShowRectangle_Setting", &RCM::ShowRectangle_Setting)
        .op("ShowRectangle_MainMenu_Settings", &RCM::ShowRectangle_MainMenu_Settings)
        .op("ShowRectangle_Loading", &RCM::ShowRectangle_Loading)
        .op("ShowRectangle_Exit", &RCM::ShowRectangle_Exit)
        .op("ShowRectangle_RateUs", &RCM::ShowRectangle_RateUs)
        .op("HideRectangle", &RCM::HideRectangle)
        .op("Show_Admob_Interstitial_Restart", &RCM::Show_Admob_Interstitial_Restart)
        .op("Show_Admob_Interstitial_Home", &RCM::Show_Admob_Interstitial_Home)
        .op("Show_Admob_Interstitial_Next", &RCM::Show_Admob_Interstitial_Next)
        .op("Show_Admob_Interstitial_RateUs", &RCM::Show_Admob_Interstitial_RateUs)
        .op("Show_Admob_Interstitial_Pause", &RCM::Show_Admob_Interstitial_Pause)
        .op("Show_Admob_Interstitial_Exit", &RCM::Show_Admob_Interstitial_Exit)
        .op("Show_Admob_Interstitial_MainMenu_Gameplay",
            &RCM::Show_Admob_Interstitial_MainMenu_Gameplay)
        .op("Show_Admob_Interstitial_MainMenu", &RCM::Show_Admob_Interstitial_MainMenu)
        .op("Show_Admob_Interstitial_ModeSelection", &RCM::Show_Admob_Interstitial_ModeSelection)
        .op("Show_Admob_Interstitial_LevelSelection", &RCM::Show_Admob_Interstitial_LevelSelection)
        .op("Show_Admob_Interstitial_PlayerSelection",
            &RCM::Show_Admob_Interstitial_PlayerSelection)
        .op("Show_Admob_Interstitial_BikeSelection", &RCM::Show_Admob_Interstitial_BikeSelection)
        .op("Show_Admob_Interstitial_Garage", &RCM::Show_Admob_Interstitial_Garage)
        .op("Show_Admob_Interstitial_Store", &RCM::Show_Admob_Interstitial_Store)
        .op("Show_Admob_Interstitial_Setting", &RCM::Show_Admob_Interstitial_Setting)
        .op("Show_Admob_Interstitial_Complete", &RCM::Show_Admob_Interstitial_Complete)
        .op("Show_Admob_Interstitial_Lose", &RCM::Show_Admob_Interstitial_Lose)
        .op("ShowTopBanner_Menu", &RCM::ShowTopBanner_Menu)
        .op("ShowTopBanner_GamePlay", &RCM::ShowTopBanner_GamePlay)
        .op("ShowTopBanner_Splash", &RCM::ShowTopBanner_Splash)
        .op("ShowAdaptiveBanner_TapToPlay", &RCM::ShowAdaptiveBanner_TapToPlay)
        .op("ShowAdaptiveBanner_Settings", &RCM::ShowAdaptiveBanner_Settings)
        .op("ShowAdaptiveBanner_Gameplay", &RCM::ShowAdaptiveBanner_Gameplay)
        .op("HideTopBanner", &RCM::HideTopBanner)
        .op("app_open", &RCM::app_open);
}
QV_COMPONENT(RemoteConfigManager);

}  // namespace qv::game
