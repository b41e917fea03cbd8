#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/local/choice.h"
#include "platform/service_host.h"

namespace qv::platform {

// The settings document and the file it came from, so that an error can name both.
struct SettingsFile {
    const nlohmann::json& doc;
    std::string name;  // empty when the document was not read from a file
};

// The longest any seconds setting may be: a latency or a duration of more than an hour is a
// mistake that would hold the game on one screen (a consent latency of 1e308 s) without a word.
inline constexpr int kMaxSettingSeconds = 3600;

// What a setting holds and within which range. The one description of a value: the settings
// reader checks a file's value with it, the script's `set` parses a value with it, and the
// error messages and the README say what it expects from it.
struct SettingType {
    enum class Kind { Seconds, Fraction, Integer, Flag, Text, Choice, Custom };
    Kind kind = Kind::Text;
    long long min = 0, max = 0;      // Integer
    std::vector<std::string> words;  // Choice
    std::string custom_expected;     // Custom: what the value must be
    bool (*custom_accepts)(const nlohmann::json&) = nullptr;

    // "a number of seconds from 0 to 3600", "ok|nofill|fail", "a whole number from 1 to 100000"...
    std::string expected() const;
    bool accepts(const nlohmann::json& value) const;
    // A script's text as the value; nothing when it is not one (the whole text or nothing).
    std::optional<nlohmann::json> parse(std::string_view text) const;
};

// An older script name of a setting, kept so that existing scripts still run. It may have had
// words of its own ("ads.interstitial.show ok|fail" for the flag "ads.interstitial_show_fails").
struct SettingAlias {
    std::string name;
    std::vector<std::pair<std::string, nlohmann::json>> words;  // empty: the setting's own values
};

// Who reads a setting, for the README and for which of them the script may change.
enum class SettingUse {
    Service,  // the local service; the script sets it under its canonical name
    Start,    // the local service, once at start: the script cannot change it
    Game,     // the game or the apps, once at start
};

// One setting as declared: its key in the settings file, which is also its script name.
struct SettingDecl {
    std::string key;  // from the root of the document: "ads.full_screen.duration_seconds"
    SettingType type;
    nlohmann::json fallback;  // the default; null when worked out at start (fallback_text says how)
    std::string fallback_text;  // the default in words, where its JSON would not say it
    SettingUse use = SettingUse::Service;
    std::string note;  // for the README
    std::vector<SettingAlias> aliases;

    std::string section() const { return key.substr(0, key.find('.')); }
    // The default as messages and the README show it.
    std::string fallback_shown() const;
};

// The value at a dotted key ("ads.fill.banner") of a document, or null when any step is missing
// or not an object.
const nlohmann::json& find_setting(const nlohmann::json& doc, std::string_view key);

// Reports a settings-file value that is not what its setting expects, naming the file, the key,
// the expected type or range, the value found and the default used.
void report_bad_setting(ServiceHost& host, const SettingsFile& file, const SettingDecl& decl,
                        const nlohmann::json& found);

// The declared settings of one part of a service, bound to the fields of its configuration `C`.
// Reading a document first gives every field its default, then takes each value the document
// holds and the setting accepts; one it does not accept is reported and the default stays.
template <class C>
class SettingsTable {
public:
    struct Entry : SettingDecl {
        std::function<void(C&, const nlohmann::json&)> store;  // the value is already checked

        Entry&& alias(std::string name,
                      std::vector<std::pair<std::string, nlohmann::json>> words = {}) && {
            aliases.push_back({std::move(name), std::move(words)});
            return std::move(*this);
        }
        Entry&& noted(std::string text) && {
            note = std::move(text);
            return std::move(*this);
        }
        Entry&& at_start() && {
            use = SettingUse::Start;
            return std::move(*this);
        }
        Entry&& for_game() && {
            use = SettingUse::Game;
            return std::move(*this);
        }
        Entry&& default_shown(std::string text) && {
            fallback_text = std::move(text);
            return std::move(*this);
        }
    };

    explicit SettingsTable(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    const std::vector<Entry>& entries() const { return entries_; }

    // Every field at its default, then the document's values. `host` null: quietly (a reader
    // that is not the one reporting the file at start).
    C read(const SettingsFile& file, ServiceHost* host) const {
        C config{};
        for (const auto& e : entries_) {
            if (!e.fallback.is_null()) e.store(config, e.fallback);
            const auto& v = find_setting(file.doc, e.key);
            if (v.is_null()) continue;
            if (e.type.accepts(v))
                e.store(config, v);
            else if (host)
                report_bad_setting(*host, file, e, v);
        }
        return config;
    }

    // The script's `set NAME VALUE` for a setting of this table under its canonical name or an
    // alias; nothing when `name` is not one of them. A bad value changes nothing and says why.
    std::optional<bool> set(C& config, std::string_view name, std::string_view value,
                            std::string& err) const {
        for (const auto& e : entries_) {
            if (e.use != SettingUse::Service) {
                if (name != e.key) continue;
                err = e.key + " is read once at start; change it in the settings file";
                return false;
            }
            if (name == e.key) return apply(config, e, name, e.type.parse(value), err, value, {});
            for (const auto& a : e.aliases) {
                if (name != a.name) continue;
                if (a.words.empty())
                    return apply(config, e, name, e.type.parse(value), err, value, {});
                std::optional<nlohmann::json> parsed;
                std::string expected;
                for (const auto& [word, v] : a.words) {
                    if (word == value) parsed = v;
                    expected += (expected.empty() ? "" : "|") + word;
                }
                return apply(config, e, name, parsed, err, value, expected);
            }
        }
        return std::nullopt;
    }

private:
    static bool apply(C& config, const Entry& e, std::string_view name,
                      const std::optional<nlohmann::json>& parsed, std::string& err,
                      std::string_view value, const std::string& expected) {
        if (!parsed) {
            err = std::string(name) + " expects " +
                  (expected.empty() ? e.type.expected() : expected) + ", got '" +
                  std::string(value) + "'";
            return false;
        }
        e.store(config, *parsed);
        return true;
    }

    std::vector<Entry> entries_;
};

// --- Declaring a setting ---------------------------------------------------------------------
// `field` is a member pointer or a callable giving the field of `C` the setting fills.
namespace setting {

template <class C, class F>
auto& field_of(C& config, F field) {
    return std::invoke(field, config);
}

template <class T>
struct ValueOf {
    using type = T;
};
template <class T>
struct ValueOf<std::optional<T>> {
    using type = T;
};

template <class C, class F>
typename SettingsTable<C>::Entry make(std::string key, SettingType type, nlohmann::json fallback,
                                      F field) {
    typename SettingsTable<C>::Entry e;
    e.key = std::move(key);
    e.type = std::move(type);
    e.fallback = std::move(fallback);
    e.store = [field](C& c, const nlohmann::json& v) {
        auto& target = field_of(c, field);
        target = v.get<typename ValueOf<std::remove_reference_t<decltype(target)>>::type>();
    };
    return e;
}

template <class C, class F>
typename SettingsTable<C>::Entry seconds(std::string key, F field, double fallback) {
    return make<C>(std::move(key), {SettingType::Kind::Seconds}, fallback, field);
}

template <class C, class F>
typename SettingsTable<C>::Entry fraction(std::string key, F field, double fallback) {
    return make<C>(std::move(key), {SettingType::Kind::Fraction}, fallback, field);
}

template <class C, class F>
typename SettingsTable<C>::Entry integer(std::string key, F field, long long fallback,
                                         long long min, long long max) {
    SettingType t{SettingType::Kind::Integer, min, max};
    return make<C>(std::move(key), std::move(t), fallback, field);
}

template <class C, class F>
typename SettingsTable<C>::Entry flag(std::string key, F field, bool fallback) {
    return make<C>(std::move(key), {SettingType::Kind::Flag}, fallback, field);
}

// A value of a shape of its own, checked by `accepts`, described by `expected` and kept by
// `store`. The script cannot set it.
template <class C>
typename SettingsTable<C>::Entry custom(std::string key, std::string expected,
                                        bool (*accepts)(const nlohmann::json&),
                                        nlohmann::json fallback,
                                        std::function<void(C&, const nlohmann::json&)> store) {
    typename SettingsTable<C>::Entry e;
    e.key = std::move(key);
    e.type.kind = SettingType::Kind::Custom;
    e.type.custom_expected = std::move(expected);
    e.type.custom_accepts = accepts;
    e.fallback = std::move(fallback);
    e.use = SettingUse::Start;
    e.store = std::move(store);
    return e;
}

template <class C, class F>
typename SettingsTable<C>::Entry text(std::string key, F field, std::string fallback) {
    return make<C>(std::move(key), {SettingType::Kind::Text}, std::move(fallback), field);
}

// A value named by the words of `table`; the field holds the table's value type.
template <class C, class T, std::size_t N, class F>
typename SettingsTable<C>::Entry choice(std::string key, const ChoiceTable<T, N>& table, F field,
                                        T fallback) {
    SettingType t{SettingType::Kind::Choice};
    for (const auto& [word, value] : table) t.words.emplace_back(word);
    typename SettingsTable<C>::Entry e;
    e.key = std::move(key);
    e.type = std::move(t);
    e.fallback = std::string(choice_name(table, fallback));
    e.store = [table, field](C& c, const nlohmann::json& v) {
        if (auto parsed = parse_choice(table, v.get<std::string>())) field_of(c, field) = *parsed;
    };
    return e;
}

}  // namespace setting

}  // namespace qv::platform
