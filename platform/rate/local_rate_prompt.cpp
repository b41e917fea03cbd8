#include "platform/rate/local_rate_prompt.h"

#include "platform/local/choice.h"
#include "platform/local/script_value.h"
#include "platform/local/settings_reader.h"

namespace qv::platform {

namespace {

constexpr ChoiceTable<RateAnswer, 3> kAnswerWords{
    {{"rate", RateAnswer::Rate}, {"later", RateAnswer::Later}, {"never", RateAnswer::Never}}};

}  // namespace

LocalRatePrompt::LocalRatePrompt(ServiceHost& host, const nlohmann::json& settings)
    : host_(host), file_(host, std::string(kFileName)) {
    threshold_ =
        SettingsReader(host, settings, "rate").integer("threshold", threshold_, 1, 1000000);
    SettingsReader app(host, settings, "app");
    store_page_ = app.text("store.app_page_prefix", "") + app.text("package_identifier", "");
    load();
}

void LocalRatePrompt::load() {
    auto doc = file_.load();
    if (!doc) return;
    try {
        count_ = doc->at("count").get<int>();
        done_ = doc->at("done").get<bool>();
    } catch (const nlohmann::json::exception& e) {
        count_ = 0;
        done_ = false;
        file_.move_aside(file_.path().string() + ": not a rate prompt state: " + e.what());
    }
}

void LocalRatePrompt::save() {
    file_.save({{"count", count_}, {"done", done_}});
}

void LocalRatePrompt::increase_custom_event() {
    if (count_ < threshold_) ++count_;  // past the threshold the count has done its work
    host_.trace("rate", {{"call", "increase_custom_event"}, {"count", count_}});
    if (!done_ && !up_ && count_ >= threshold_) {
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

bool LocalRatePrompt::set(std::string_view name, std::string_view value, std::string& err) {
    if (name == "threshold") return set_int("rate.threshold", value, 1, 1000000, threshold_, err);
    if (name == "answer") {
        RateAnswer a{};
        return set_choice(kAnswerWords, "rate.answer", value, a, err) && answer(a, err);
    }
    err = "unknown service setting 'rate." + std::string(name) + "'";
    return false;
}

}  // namespace qv::platform
