#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/local/json_file.h"
#include "platform/local/settings_table.h"
#include "platform/rate/rate_prompt.h"
#include "platform/service_host.h"

namespace qv::platform {

enum class RateAnswer { Rate, Later, Never };

// The rate prompt kept in "rate.json" in the data folder: the custom-event count and whether the
// player has answered for good. When the count reaches the threshold ("rate.threshold" in the
// settings) the prompt goes up. "later" starts the count again; "rate" and "never" end the
// asking for good ("rate" opens the store page of the app, from the settings).
class LocalRatePrompt final : public RatePrompt {
public:
    static constexpr std::string_view kFileName = "rate.json";

    // The defaults are the declared ones (settings_table()).
    struct Config {
        int threshold{};
    };

    // The "rate" settings (see platform/README.md).
    static const SettingsTable<Config>& settings_table();

    LocalRatePrompt(ServiceHost& host, const SettingsFile& settings);

    void increase_custom_event() override;

    // The player's answer to the prompt that is up; refused when none is up.
    bool answer(RateAnswer answer, std::string& err);
    // A script's `set`: a "rate." setting or "rate.answer"; nothing when `name` is neither.
    std::optional<bool> set(std::string_view name, std::string_view value, std::string& err);

    bool up() const { return up_; }
    int count() const { return count_; }

private:
    void load();
    void save();

    ServiceHost& host_;
    JsonFile file_;
    Config config_;
    std::string store_page_;
    int count_ = 0;
    bool done_ = false;
    bool up_ = false;
};

}  // namespace qv::platform
