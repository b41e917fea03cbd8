/*
 * Builds the local services from one settings document, checks that document as a whole and routes
 * script commands to the service concerned. The separate settings tables are gathered into one
 * ordered list, which serves both the search for undeclared keys and the README table.
 * Construction hands the same full-screen stage to ads and mediation, then reads the game's
 * settings and reports leftover keys. Later, a script name goes to a service by its first part and
 * falls back to the game's table when no service claims it.
 */
#include "platform/local/local_services.h"

#include <functional>

#include "platform/local/game_settings_table.h"

namespace qv::platform {

namespace {

// The sections of the settings document, in the order the README lists them.
constexpr std::string_view kSections[] = {"app",           "ads",       "mediation",
                                          "remote_config", "analytics", "notifications",
                                          "calendar",      "rate",      "consent",
                                          "window"};

// Collects pointers into the table's own entries, so the table must outlive the list. Taking the
// SettingDecl base lets tables of different configuration types share one list.
template <class C>
void add(std::vector<const SettingDecl*>& out, const SettingsTable<C>& table) {
    for (const auto& e : table.entries()) out.push_back(&e);
}

// Reports what the document holds that no setting declares (a mistyped key would otherwise be
// dropped without a word), and a level that should hold settings but is not an object.
void report_undeclared(ServiceHost& host, const SettingsFile& file,
                       const std::vector<const SettingDecl*>& decls) {
    const std::string where = file.name.empty() ? "" : " (" + file.name + ")";
    std::function<void(const nlohmann::json&, const std::string&)> walk =
        [&](const nlohmann::json& node, const std::string& path) {
            for (const auto& [key, value] : node.items()) {
                const std::string at = path.empty() ? key : path + "." + key;
                const SettingDecl* leaf = nullptr;
                const SettingDecl* aliased = nullptr;
                bool inner = false;
                // The loop never stops early, because a path can be an exact key, a parent of
                // other keys or an older name. With a key ads.fill.banner, ads.fill is a parent
                // since a dot follows it, while ads.fil is not.
                for (const auto* d : decls) {
                    if (d->key == at) leaf = d;
                    if (d->key.size() > at.size() && d->key.starts_with(at) &&
                        d->key[at.size()] == '.')
                        inner = true;
                    for (const auto& a : d->aliases)
                        if (a.name == at) aliased = d;
                }
                if (leaf) {
                    // A null reads as absent everywhere else, so it is named here.
                    if (value.is_null()) report_bad_setting(host, file, *leaf, value);
                    // A declared key ends the descent even when its value is an object, so the
                    // setting owns everything beneath it.
                    continue;
                }
                if (!inner) {
                    // Values are looked up in the file by key alone, so an older name has no
                    // effect there and the message gives the key instead.
                    host.log_error("settings: " + at + " is not a setting; ignored" + where +
                                   (aliased ? "; " + at + " is an older script name, the file's "
                                                  "key is " + aliased->key
                                            : std::string()));
                } else if (!value.is_object()) {
                    // find_setting gives up at a level that is not an object, so the settings
                    // beneath it keep their defaults; one line covers them all.
                    host.log_error("settings: " + at + " should be an object; using defaults" +
                                   where);
                } else {
                    walk(value, at);
                }
            }
        };
    if (file.doc.is_object()) walk(file.doc, "");
}

}  // namespace

std::vector<const SettingDecl*> LocalServices::declared_settings() {
    std::vector<const SettingDecl*> all;
    add(all, game_settings_table());
    add(all, LocalAdNetwork::settings_table());
    add(all, FullScreenStage::settings_table());
    add(all, LocalMediation::settings_table());
    add(all, LocalRemoteConfig::settings_table());
    add(all, LocalAnalytics::settings_table());
    add(all, LocalNotifications::settings_table());
    add(all, LocalDailyRewardCalendar::settings_table());
    add(all, LocalRatePrompt::settings_table());
    add(all, LocalConsent::settings_table());
    // One pass per section puts the settings in kSections order and keeps table order within a
    // section. A section missing from kSections drops its settings from the list, and
    // report_undeclared would then call their keys unknown.
    std::vector<const SettingDecl*> out;
    for (auto section : kSections)
        for (const auto* d : all)
            if (d->section() == section) out.push_back(d);
    return out;
}

std::string LocalServices::settings_markdown() {
    // Escapes the bar that separates Markdown columns; otherwise a value such as true|false would
    // split its cell in two.
    auto cell = [](std::string text) {
        std::string out;
        for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
        return out;
    };
    std::string out =
        "| setting (settings file key = script name) | values | default | older script name | "
        "notes |\n|---|---|---|---|---|\n";
    for (const auto* d : declared_settings()) {
        std::string aliases;
        for (const auto& a : d->aliases) {
            if (!aliases.empty()) aliases += ", ";
            aliases += "`" + a.name + "`";
            if (!a.words.empty()) {
                std::string words;
                for (const auto& [w, v] : a.words) words += (words.empty() ? "" : "|") + w;
                aliases += " " + words;
            }
        }
        std::string note = d->use == SettingUse::Start  ? "read at start only"
                           : d->use == SettingUse::Game ? "read by the game, at start"
                                                        : "";
        if (!d->note.empty()) note += (note.empty() ? "" : "; ") + d->note;
        out += "| `" + d->key + "` | " + cell(d->type.expected()) + " | `" +
               cell(d->fallback_shown()) + "` | " + cell(aliases) + " | " + cell(note) + " |\n";
    }
    return out;
}

// The SettingsFile made here is a temporary that refers to the caller's document. It ends with
// construction, so the services must not keep a reference to it.
LocalServices::LocalServices(ServiceHost& host, const nlohmann::json& settings,
                             const nlohmann::json& remote_values, std::string settings_file)
    : LocalServices(host, SettingsFile{settings, std::move(settings_file)}, remote_values) {}

// Members are initialized in the order the class declares them, not the order written here. stage_
// must stay ahead of ads_ and mediation_, which take it, and services_ must follow the eight
// services it is made from.
LocalServices::LocalServices(ServiceHost& host, const SettingsFile& settings,
                             const nlohmann::json& remote_values)
    : stage_(host, settings),
      ads_(host, settings, stage_),
      mediation_(host, settings, stage_),
      remote_config_(host, settings, remote_values),
      analytics_(host, settings),
      notifications_(host, settings),
      calendar_(host, settings),
      rate_(host, settings),
      consent_(host, settings),
      services_{ads_,           mediation_, remote_config_, analytics_,
                notifications_, calendar_,  rate_,          consent_} {
    // A null document passes quietly: it reads like one without settings, so lookups find nothing
    // and the defaults stay.
    if (!settings.doc.is_object() && !settings.doc.is_null())
        host.log_error("settings: expected a JSON object; every service uses its defaults");
    // The game reads its own settings quietly; they are checked here, once.
    game_settings_table().read(settings, &host);
    report_undeclared(host, settings, declared_settings());
}

bool LocalServices::set(std::string_view name, std::string_view value, std::string& err) {
    // Every name is "<section>.<rest>" ("consent" alone: the decision); the service of the
    // section knows its settings, their older names and its player actions.
    const auto service = name.substr(0, name.find('.'));
    // Empty means that nobody has claimed the name yet. True or false is final, so a value refused
    // by a service is not offered to the game's table and its err text survives.
    std::optional<bool> done;
    if (service == "ads")
        done = ads_.set(name, value, err);
    else if (service == "mediation")
        done = mediation_.set(name, value, err);
    else if (service == LocalRemoteConfig::kScriptPrefix ||
             service == LocalRemoteConfig::kOldScriptPrefix)
        done = remote_config_.set(name, value, err);
    else if (service == "analytics")
        done = analytics_.set(name, value, err);
    else if (service == "notifications")
        done = notifications_.set(name, value, err);
    else if (service == "calendar")
        done = calendar_.set(name, value, err);
    else if (service == "rate")
        done = rate_.set(name, value, err);
    else if (service == "consent")
        done = consent_.set(name, value, err);
    if (!done) {
        // The game's own settings are read at start: the table says so.
        GameSettings unused;
        // The GameSettings object is thrown away; the call is made for its answer. A setting
        // marked for_game gives false and an explanation, while an unknown name gives empty and
        // leads to the general error below.
        done = game_settings_table().set(unused, name, value, err);
    }
    if (done) return *done;
    err = "unknown service setting '" + std::string(name) + "'";
    return false;
}

bool LocalServices::close_full_screen_ad() {
    return stage_.close();
}

bool LocalServices::claim(int day, std::string& err) {
    return calendar_.claim(day, err);
}

// Returns copies in the ad service's order, or an empty list when no view is visible.
std::vector<AdViewState> LocalServices::visible_ad_views() const {
    std::vector<AdViewState> out;
    for (auto& view : ads_.views())
        if (view.visible) out.push_back(view);
    return out;
}

}  // namespace qv::platform
