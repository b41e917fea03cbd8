/*
 * Counts custom events until a threshold raises the rate prompt, then turns the answer into either
 * a fresh count or an end to the asking. Construction reads the settings first and then restores
 * the count and the done flag from disk; both are written back after each event and each accepted
 * answer. Whether the prompt is up is not saved, so after a restart with a full count and no final
 * answer, the next event raises it again.
 */
#include "platform/rate/local_rate_prompt.h"

#include "platform/game_settings.h"
#include "platform/local/choice.h"
#include "platform/local/script_value.h"

namespace qv::platform {

namespace {

constexpr ChoiceTable<RateAnswer, 3> kAnswerWords{
    {{"rate", RateAnswer::Rate}, {"later", RateAnswer::Later}, {"never", RateAnswer::Never}}};

}  // namespace

const SettingsTable<LocalRatePrompt::Config>& LocalRatePrompt::settings_table() {
    using C = Config;
    static const SettingsTable<C> table({
        setting::integer<C>("rate.threshold", &C::threshold, 5, 1, 1000000)
            .noted("custom events before the prompt goes up"),
    });
    return table;
}

LocalRatePrompt::LocalRatePrompt(ServiceHost& host, const SettingsFile& settings)
    : host_(host),
      file_(host, std::string(kFileName)),
      config_(settings_table().read(settings, &host)) {
    const auto app = GameSettings::read(settings.doc);
    store_page_ = app.app_page_prefix + app.package_identifier;
    load();
}

void LocalRatePrompt::load() {
    auto doc = file_.load();
    if (!doc) return;
    try {
        count_ = doc->at("count").get<int>();
        done_ = doc->at("done").get<bool>();
    } catch (const nlohmann::json::exception& e) {
        // The count may already hold the file's value when reading "done" throws, so both fields
        // are reset together.
        count_ = 0;
        done_ = false;
        file_.move_aside(file_.path().string() + ": not a rate prompt state: " + e.what());
    }
}

void LocalRatePrompt::save() {
    file_.save({{"count", count_}, {"done", done_}});
}

void LocalRatePrompt::increase_custom_event() {
    if (count_ < config_.threshold) ++count_;  // past the threshold the count has done its work
    host_.trace("rate", {{"call", "increase_custom_event"}, {"count", count_}});
    // With a threshold of 5 the fifth event raises the prompt, and later events find up_ set and
    // leave it alone. If a script lowers the threshold to 2 while the count is 3, the next event
    // raises it with the count still 3.
    if (!done_ && !up_ && count_ >= config_.threshold) {
        up_ = true;
        host_.trace("rate", {{"event", "prompt_shown"}});
    }
    save();
}

bool LocalRatePrompt::answer(RateAnswer answer, std::string& err) {
    if (!up_) {
        err = "rate: no prompt is up";
        return false;
    }
    up_ = false;
    nlohmann::json line{{"event", "answered"}, {"answer", choice_name(kAnswerWords, answer)}};
    if (answer == RateAnswer::Later) {
        count_ = 0;
    } else {
        done_ = true;
        if (answer == RateAnswer::Rate) line["open_url"] = store_page_;
    }
    host_.trace("rate", line);
    save();
    return true;
}

std::optional<bool> LocalRatePrompt::set(std::string_view name, std::string_view value,
                                         std::string& err) {
    if (auto done = settings_table().set(config_, name, value, err)) return done;
    if (name == "rate.answer") {
        RateAnswer a{};
        // The && keeps answer() from running with the placeholder value when set_choice() fails.
        return set_choice(kAnswerWords, name, value, a, err) && answer(a, err);
    }
    return std::nullopt;
}

}  // namespace qv::platform
