#pragma once

#include <string>

#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"

namespace qv::game {

// The analytics sender: one operation per kind of event, each building its event text from its
// arguments by plain concatenation and logging it. Callers go through `instance`, which names
// the first sender that started; when it is empty no event is logged.
class FirebaseInitializer : public Component {
public:
    // Held by the running game, one per run: a new run starts with it empty.
    static Ref<FirebaseInitializer>& instance(Runtime& rt) { return rt.instance<FirebaseInitializer>(); }

    void start() override;

    void Analytics_Events_MainMenu_Panels_Selected(const std::string& Panel_Name);
    void Analytics_Events_Mode_Level_Started(const std::string& Mode_Name, int level_NO);
    void Analytics_Events_Mode_Level_Complete(const std::string& Mode_Name, int level_NO);
    void Analytics_Events_Mode_Level_Fail(const std::string& Mode_Name, int level_NO);
    void Analytics_Events_Mode_Level_Paused(const std::string& Mode_Name, int level_NO);
    void Analytics_Events_Level_Selector(const std::string& Level_Status, int level_NO);
    void Analytics_Events_Watch_Video(const std::string& Watch_Video, int Count_Clcik);
    void Analytics_Events_Cross_Promotion_Click(const std::string& Url,
                                                const std::string& package_Name);

    static void bind(Binder<FirebaseInitializer>& b);

private:
    void log_event(const std::string& name);
    void log_event(const std::string& name, const std::string& parameter, const std::string& value);
};

}  // namespace qv::game
