/*
 * Turns remote configuration values into on/off flags and lets a placement show its ad only while
 * its flag is true. The table kFlags ties each flag to its configuration key, its operation name
 * and its kind of ad; the fetch handler, place() and bind() all walk it, so a new placement needs
 * a bool member, a row and a larger array size. On awake the policy subscribes and then fetches,
 * and a completed fetch overwrites the flags. Rectangles, banners and interstitials go to the
 * Adsmanager, app-open ads to the mediation service.
 */
#include "game/ads/remote_config_manager.h"

#include "engine/scene/runtime.h"
#include "game/ads/adsmanager.h"
#include "platform/mediation/mediation.h"

namespace qv::game {

using RCM = RemoteConfigManager;

// The keys are the remote configuration's own and irregular on purpose ("Rec_" for most
// rectangles but "Rect_BottomRight", "Int_LevelsSelection", "Banner_Gameplay" against
// "Int_MainMenu_GamePlay"): they must match what the service side holds. The rows stand in the
// order the operations are listed.
const RCM::Flag RCM::kFlags[34] = {
    {&RCM::Rect_Pause, "Rec_OnPause", "ShowRectangle_Pause", Ad::Rectangle},
    {&RCM::Rect_Comp, "Rec_OnComplete", "ShowRectangle_Complete", Ad::Rectangle},
    {&RCM::_rectBottomRight, "Rect_BottomRight", "ShowRectangle_Complete_Bottom_Right",
     Ad::Rectangle},
    {&RCM::Rect_Fail, "Rec_OnFail", "ShowRectangle_Fail", Ad::Rectangle},
    {&RCM::Rect_Setting, "Rec_OnSetting", "ShowRectangle_Setting", Ad::Rectangle},
    {&RCM::Rect_MainMenu_Settings, "Rec_OnMainMenu_Settings", "ShowRectangle_MainMenu_Settings",
     Ad::Rectangle},
    {&RCM::Rect_Loading, "Rec_OnLoading", "ShowRectangle_Loading", Ad::Rectangle},
    {&RCM::Rect_Exit, "Rec_OnExit", "ShowRectangle_Exit", Ad::Rectangle},
    {&RCM::Rect_RateUs, "Rec_OnRateUs", "ShowRectangle_RateUs", Ad::Rectangle},
    {&RCM::Inter_Restart, "Int_Restart", "Show_Admob_Interstitial_Restart", Ad::Interstitial},
    {&RCM::Inter_Home, "Int_Home", "Show_Admob_Interstitial_Home", Ad::Interstitial},
    {&RCM::Inter_Next, "Int_Next", "Show_Admob_Interstitial_Next", Ad::Interstitial},
    {&RCM::Inter_RateUs, "Int_RateUs", "Show_Admob_Interstitial_RateUs", Ad::Interstitial},
    {&RCM::Inter_Pause, "Int_Pause", "Show_Admob_Interstitial_Pause", Ad::Interstitial},
    {&RCM::Inter_Exit, "Int_Exit", "Show_Admob_Interstitial_Exit", Ad::Interstitial},
    {&RCM::Inter_MainMenu_Gameplay, "Int_MainMenu_GamePlay",
     "Show_Admob_Interstitial_MainMenu_Gameplay", Ad::Interstitial},
    {&RCM::Inter_MainMenu, "Int_MainMenu", "Show_Admob_Interstitial_MainMenu", Ad::Interstitial},
    {&RCM::Inter_ModeSel, "Int_ModeSelection", "Show_Admob_Interstitial_ModeSelection",
     Ad::Interstitial},
    {&RCM::Inter_LevelSel, "Int_LevelsSelection", "Show_Admob_Interstitial_LevelSelection",
     Ad::Interstitial},
    {&RCM::Inter_PlayerSel, "Int_PlayerSelection", "Show_Admob_Interstitial_PlayerSelection",
     Ad::Interstitial},
    {&RCM::Inter_BikeSel, "Int_BikeSelection", "Show_Admob_Interstitial_BikeSelection",
     Ad::Interstitial},
    {&RCM::Inter_Garage, "Int_Garage", "Show_Admob_Interstitial_Garage", Ad::Interstitial},
    {&RCM::Inter_Store, "Int_Store", "Show_Admob_Interstitial_Store", Ad::Interstitial},
    {&RCM::Inter_Setting, "Int_Setting", "Show_Admob_Interstitial_Setting", Ad::Interstitial},
    {&RCM::Inter_Comp, "Int_Complete", "Show_Admob_Interstitial_Complete", Ad::Interstitial},
    {&RCM::Inter_Lose, "Int_Lose", "Show_Admob_Interstitial_Lose", Ad::Interstitial},
    {&RCM::Banner_Menu, "Banner_Menu", "ShowTopBanner_Menu", Ad::Banner},
    {&RCM::Banner_GamePlay, "Banner_Gameplay", "ShowTopBanner_GamePlay", Ad::Banner},
    {&RCM::Banner_Splash, "Banner_Splash", "ShowTopBanner_Splash", Ad::Banner},
    {&RCM::Tap_To_Play_AdaptiveBanner, "Tap_To_Play_AdaptiveBanner", "ShowAdaptiveBanner_TapToPlay",
     Ad::Banner},
    {&RCM::Settings_AdaptiveBanner, "Settings_AdaptiveBanner", "ShowAdaptiveBanner_Settings",
     Ad::Banner},
    {&RCM::Gameplay_AdaptiveBanner, "Gameplay_AdaptiveBanner", "ShowAdaptiveBanner_Gameplay",
     Ad::Banner},
    {&RCM::App_Open, "App_Open", "app_open", Ad::AppOpen},
    {&RCM::rateUsPanel, "RateUsPanel", nullptr, Ad::None},
};

void RCM::awake() {
    // The newest policy object wins without a check; callers only ever see `instance`.
    instance(runtime()) = Ref<RCM>(std::static_pointer_cast<RCM>(shared_from_this()));
    // Every later scene asks its placements through `instance`: the policy keeps its own object
    // alive across scene changes rather than rely on sharing one with the ad manager.
    object().make_persistent();
    // Kept for the later reads and for unsubscribing. While it is null, nothing is fetched and
    // Intialize_Ads returns before touching a flag.
    config_ = runtime().service<platform::RemoteConfig>();
    if (!config_) {
        runtime().log().error(
            "RemoteConfigManager: no remote configuration service; every "
            "placement stays off.");
        return;
    }
    Ref<RCM> self = instance(runtime());
    // Subscribed before the fetch below, so that a completion arriving during the fetch call is
    // not missed.
    subscription_ =
        config_->subscribe_fetch_completed([self](const platform::FetchResponse& response) {
            self.with([&](RCM& m) { m.Intialize_Ads(response); });
        });
    config_->fetch(userAttributes{}, appAttributes{});
}

void RCM::on_destroy() {
    // There is a subscription to end only if awake found the service; the token is then cleared so
    // that it cannot be used twice.
    if (config_ && subscription_) config_->unsubscribe_fetch_completed(*subscription_);
    subscription_.reset();
}

void RCM::Intialize_Ads(const platform::FetchResponse&) {
    // The response's status and origin are not examined: the values in force are read as they
    // are, and a key that is absent reads false.
    if (!config_) return;
    // Every flag is written on each completed fetch, not just the keys that are present: one that
    // was true and whose key has since gone turns false again.
    for (const auto& flag : kFlags) this->*flag.field = config_->get_bool(flag.key, false);
}

// For callers that name a placement by its member. The first row with that member decides; a
// member without a row does nothing and logs nothing.
void RCM::place(bool RCM::*flag) {
    for (const Flag& f : kFlags) {
        if (f.field != flag) continue;
        place(f);
        return;
    }
}

void RCM::place(const Flag& flag) {
    // With "Rec_OnPause" served as true, ShowRectangle_Pause finds Rect_Pause set and goes on to
    // RectangleBannerShow; served as false, or before a fetch has set it, the call ends here
    // without a log line.
    if (!(this->*flag.field)) return;
    if (flag.ad == Ad::AppOpen) {
        auto* mediation = runtime().service<platform::Mediation>();
        if (!mediation) {
            runtime().log().error(
                "RemoteConfigManager: no ads-mediation service for the app-open ad.");
            return;
        }
        // Availability is asked here for the app-open ad, whereas for an interstitial
        // ShowAdmobIntersititial makes that check itself.
        if (mediation->is_app_open_available()) mediation->show_app_open();
        return;
    }
    const Ad ad = flag.ad;
    // The manager is looked up at each call rather than kept, so the policy does not depend on
    // which of the two awoke first. A row of kind None matches none of the tests inside and shows
    // nothing.
    Adsmanager::instance(runtime()).with([ad](Adsmanager& ads) {
        if (ad == Ad::Rectangle) ads.RectangleBannerShow();
        if (ad == Ad::Banner) ads.BannerShow();
        if (ad == Ad::Interstitial) ads.ShowAdmobIntersititial();
    });
}

void RCM::HideRectangle() {
    Adsmanager::instance(runtime()).with([](Adsmanager& ads) { ads.RectangleBannerHide(); });
}

void RCM::HideTopBanner() {
    if (auto* mediation = runtime().service<platform::Mediation>())
        mediation->hide_banner();
    else
        runtime().log().error("RemoteConfigManager: no ads-mediation service to hide its banner.");
}

bool RCM::ShowRateUsPanel() const {
    // This flag has no operation and no ad: the table row only fills it from "RateUsPanel", and
    // callers read it here.
    return rateUsPanel;
}

void RCM::bind(Binder<RCM>& b) {
    // Capturing the row by reference is sound because kFlags is static and outlives the bound
    // operations; a local copy of the row would not. The row with a null operation name,
    // RateUsPanel, is skipped.
    for (const Flag& flag : kFlags)
        if (flag.op) b.op(flag.op, [&flag](RCM& policy) { policy.place(flag); });
    b.op("HideRectangle", &RCM::HideRectangle).op("HideTopBanner", &RCM::HideTopBanner);
}
QV_COMPONENT(RemoteConfigManager);

}  // namespace qv::game
