/*
 * Turns game events into analytics names and passes them to the platform's analytics service. When
 * it starts, the first sender registers itself as the shared instance, makes its object persistent
 * and asks the service to check its dependencies. Each event method then joins its arguments into
 * text and hands it to one of the two log_event overloads, which look the service up again on
 * every call.
 */
#include "game/services/firebase_initializer.h"

#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "platform/analytics/analytics.h"

namespace qv::game {

void FirebaseInitializer::start() {
    // Only an empty instance is filled, so a sender that starts later, say when its scene loads
    // again, does not displace the one callers already use.
    if (!instance(runtime()))
        instance(runtime()) = Ref<FirebaseInitializer>(
            std::static_pointer_cast<FirebaseInitializer>(shared_from_this()));
    object().make_persistent();
    auto* analytics = runtime().service<platform::Analytics>();
    // The instance is set by now, so callers still find a sender when there is no service;
    // log_event then drops their events without a further log line.
    if (!analytics) {
        runtime().log().error("FirebaseInitializer: no analytics service; events are dropped.");
        return;
    }
    // The outcome is not examined: events are sent whether or not the check has finished, and
    // the continuation has nothing to fetch from our stand-in beyond its default app.
    analytics->check_and_fix_dependencies([](platform::DependencyStatus) {});
}

void FirebaseInitializer::log_event(const std::string& name) {
    if (auto* analytics = runtime().service<platform::Analytics>()) analytics->log_event(name);
}

// The form for events with one parameter. The methods below pass the same text as parameter name
// and as value, so the mode and level can be read from either.
void FirebaseInitializer::log_event(const std::string& name, const std::string& parameter,
                                    const std::string& value) {
    if (auto* analytics = runtime().service<platform::Analytics>())
        analytics->log_event(name, parameter, value);
}

// The one event sent without a parameter: the panel is told only by the event name, so "Garage"
// gives "MainMenu_Garage".
void FirebaseInitializer::Analytics_Events_MainMenu_Panels_Selected(const std::string& Panel_Name) {
    log_event("MainMenu_" + Panel_Name);
}

void FirebaseInitializer::Analytics_Events_Mode_Level_Started(const std::string& Mode_Name,
                                                              int level_NO) {
    const std::string tail = Mode_Name + "_" + std::to_string(level_NO);
    // "Mode1" and level 3 give the event "Level_Started_Mode1_3", with "Started_Mode1_3" as both
    // parameter and value.
    const std::string parameter = "Started_" + tail;
    log_event("Level_Started_" + tail, parameter, parameter);
}

void FirebaseInitializer::Analytics_Events_Mode_Level_Complete(const std::string& Mode_Name,
                                                               int level_NO) {
    // "Complete" runs straight into the mode label, as the dashboards expect.
    const std::string tail = Mode_Name + "_" + std::to_string(level_NO);
    const std::string parameter = "Complete" + tail;
    // For "Mode1" and 3 the event is "Level_Completed_Mode1_3", while the parameter and value are
    // "CompleteMode1_3".
    log_event("Level_Completed_" + tail, parameter, parameter);
}

void FirebaseInitializer::Analytics_Events_Mode_Level_Fail(const std::string& Mode_Name,
                                                           int level_NO) {
    // No underscore follows "Fail", unlike "Paused_" below: "Mode1" and 3 give "FailMode1_3", used
    // as event, parameter and value alike.
    const std::string text = "Fail" + Mode_Name + "_" + std::to_string(level_NO);
    log_event(text, text, text);
}

void FirebaseInitializer::Analytics_Events_Mode_Level_Paused(const std::string& Mode_Name,
                                                             int level_NO) {
    const std::string text = "Paused_" + Mode_Name + "_" + std::to_string(level_NO);
    log_event(text, text, text);
}

void FirebaseInitializer::Analytics_Events_Level_Selector(const std::string& Level_Status,
                                                          int level_NO) {
    const std::string text = Level_Status + "_" + std::to_string(level_NO);
    log_event(text, text, text);
}

void FirebaseInitializer::Analytics_Events_Watch_Video(const std::string& Watch_Video,
                                                       int Count_Clcik) {
    const std::string text = Watch_Video + "_" + std::to_string(Count_Clcik);
    log_event(text, text, text);
}

void FirebaseInitializer::Analytics_Events_Cross_Promotion_Click(const std::string& Url,
                                                                 const std::string& package_Name) {
    // The package name comes before the address, and both go in exactly as given.
    const std::string text = "User_Click_CP_" + package_Name + "_" + Url;
    log_event(text, text, text);
}

void FirebaseInitializer::bind(Binder<FirebaseInitializer>& b) {
    // The panel event is the only operation bound by name; the others are reached from code
    // through the instance.
    b.op("Analytics_Events_MainMenu_Panels_Selected",
         &FirebaseInitializer::Analytics_Events_MainMenu_Panels_Selected);
}
QV_COMPONENT(FirebaseInitializer);

}  // namespace qv::game
