/*
 * Compares what LocalServices declares about its settings with the README table, with what set()
 * accepts and with the messages given for a faulty settings object. Two tests walk
 * declared_settings(), so a newly declared setting is covered without a change here. A
 * declaration's use decides whether a script may change the setting, and its aliases are older
 * script names that a settings file may not use as keys.
 */
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/platform/local_services_fixture.h"

namespace qv::platform {
namespace {

// A script's text for a declared value.
std::string as_text(const nlohmann::json& v) {
    // dump() would keep the quotes around a string, where a script writes a bare ok; numbers and
    // booleans dump without quotes, such as 0.5 or true.
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// QV_WRITE_SETTINGS_TABLE=1 writes the declared table into the README instead of comparing.
TEST(SettingsDeclarationTest, TheReadmeTableIsTheDeclaredOne) {
    const std::string file = std::string(QV_SOURCE_DIR) + "/platform/README.md";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const std::string begin = "<!-- settings table: made by LocalServices::settings_markdown -->\n";
    const std::string end = "<!-- end of the settings table -->";
    const auto from = readme.find(begin);
    const auto to = readme.find(end);
    ASSERT_NE(from, std::string::npos) << "the README's settings table has lost its marks";
    ASSERT_NE(to, std::string::npos);
    // Only the presence of the variable counts, so even the value 0 writes. The whole README is
    // already in memory when the file is opened for output and emptied; the text outside the marks
    // goes back unchanged. The return is needed because readme still holds the old table.
    if (std::getenv("QV_WRITE_SETTINGS_TABLE")) {
        std::ofstream(file) << readme.substr(0, from + begin.size())
                            << LocalServices::settings_markdown() << readme.substr(to);
        return;
    }
    // from is where the opening mark starts, and that mark is 66 characters long with its newline.
    // With from 1000 and to 1500, the table begins at 1066 and is 434 characters long.
    EXPECT_EQ(readme.substr(from + begin.size(), to - from - begin.size()),
              LocalServices::settings_markdown())
        << "run the test with QV_WRITE_SETTINGS_TABLE=1 to write the table into the README";
}

TEST(SettingsDeclarationTest, EveryKeyIsDeclaredOnceAndEveryScriptNameMeansOneSetting) {
    // Keys and aliases share one set, so an alias equal to another setting's key is caught as well
    // as a repeated key.
    std::set<std::string> names;
    for (const auto* d : LocalServices::declared_settings()) {
        EXPECT_TRUE(names.insert(d->key).second) << d->key;
        for (const auto& a : d->aliases) EXPECT_TRUE(names.insert(a.name).second) << a.name;
        // A null default has no value to check against the type, so it must come with
        // fallback_text instead.
        EXPECT_TRUE(d->fallback.is_null() ? !d->fallback_text.empty()
                                          : d->type.accepts(d->fallback))
            << d->key << ": its default is not one of its values";
    }
}

// Every setting the script may change takes its default under its settings-file key and, where
// it had one, under its older name; one read at start says so.
TEST_F(LocalServicesTest, EveryDeclaredSettingIsSetUnderItsKeyAndItsOlderName) {
    for (const auto* d : LocalServices::declared_settings()) {
        std::string err;
        const bool taken = local().set(d->key, as_text(d->fallback), err);
        if (d->use != SettingUse::Service) {
            EXPECT_FALSE(taken) << d->key;
            EXPECT_NE(err.find(d->key + " is read once at start"), std::string::npos) << err;
            continue;
        }
        EXPECT_TRUE(taken) << d->key << ": " << err;
        for (const auto& a : d->aliases) {
            // An alias with words of its own may refuse the key's default, so its first word is
            // used: ads.interstitial.show takes ok|fail where ads.interstitial_show_fails takes
            // true|false.
            const auto value = a.words.empty() ? as_text(d->fallback) : a.words.front().first;
            EXPECT_TRUE(local().set(a.name, value, err)) << a.name << ": " << err;
        }
    }
}

TEST_F(LocalServicesTest, ACanonicalNameAndItsOlderOneChangeTheSameThing) {
    struct Case {
        const char* name;
        const char* value;
    };
    for (const Case& c : {Case{"ads.latency_seconds", "3"}, Case{"ads.latency", "3"}}) {
        // Fresh services for each name, so a latency of 3 left by the first cannot make the second
        // pass.
        make();
        set(c.name, c.value);
        bool loaded = false;
        auto view = services().ads.create_banner_view("ca-app-pub-3940256099942544/6300978111",
                                                      {320, 50}, AdPosition::Bottom);
        view->set_events({.loaded = [&] { loaded = true; }});
        view->load({});
        // With a latency of 3 s the ad is still out at 2.5 s and in by 3.5 s; the default, which
        // answers within 1 s, would fail the first check.
        host_.advance(2.5);
        EXPECT_FALSE(loaded) << c.name;
        host_.advance(1.0);
        EXPECT_TRUE(loaded) << c.name;
    }
    set("ads.interstitial.show", "fail");
    std::string err;
    EXPECT_FALSE(local().set("ads.interstitial.show", "true", err));
    EXPECT_NE(err.find("expects ok|fail"), std::string::npos) << err;
    EXPECT_FALSE(local().set("ads.interstitial_show_fails", "fail", err));
    EXPECT_NE(err.find("expects true|false"), std::string::npos) << err;
}

// A bad value in the file names the file, the key, what it expects, what it found and the default
// it uses instead; a key no setting declares is named too.
TEST(SettingsFileTest, AFaultyOrUnknownKeyIsNamedWithItsFile) {
    struct Case {
        nlohmann::json settings;
        const char* says;
    };
    const Case cases[] = {
        {{{"ads", {{"full_screen", {{"duration_seconds", -2}}}}}},
         "settings: ads.full_screen.duration_seconds expects a number of seconds from 0 to "
         "3600; using 5.0 (my/settings.json has -2)"},
        {{{"consent", {{"latency_seconds", 1e308}}}},
         "settings: consent.latency_seconds expects a number of seconds from 0 to 3600; using "
         "0.5 (my/settings.json has 1e+308)"},
        {{{"rate", {{"threshold", nullptr}}}},
         "settings: rate.threshold expects a whole number from 1 to 1000000; using 5 "
         "(my/settings.json has null)"},
        {{{"remote_config", {{"fetch", "sometimes"}}}},
         "settings: remote_config.fetch expects ok|fail|never; using ok (my/settings.json has "
         "\"sometimes\")"},
        {{{"rate", {{"threshold", 0}}}},
         "settings: rate.threshold expects a whole number from 1 to 1000000; using 5"},
        {{{"app", {{"package_identifier", 7}}}},
         "settings: app.package_identifier expects a string; using \"\" (my/settings.json has 7)"},
        {{{"calendar", {{"days", nlohmann::json::array()}}}},
         "settings: calendar.days expects 1 to 31 objects {reward, picture}; using 7 default days"},
        {{{"ads", {{"latency", 0.5}}}},
         "settings: ads.latency is not a setting; ignored (my/settings.json); ads.latency is an "
         "older script name, the file's key is ads.latency_seconds"},
        {{{"ads", {{"colour", 1}}}}, "settings: ads.colour is not a setting; ignored (my/settings.json)"},
        {{{"ads", {{"fill", "ok"}}}}, "settings: ads.fill should be an object; using defaults"},
        {{{"mediation", 3}}, "settings: mediation should be an object; using defaults"},
    };
    for (const Case& c : cases) {
        testing::ManualServiceHost host;
        LocalServices local(host, c.settings, nlohmann::json::object(), "my/settings.json");
        // One fault gives one line, even where a whole group such as mediation is replaced by 3;
        // the ASSERT also guards the [0] below.
        ASSERT_EQ(host.error_lines().size(), 1u) << c.says;
        EXPECT_NE(host.error_lines()[0].find(c.says), std::string::npos) << host.error_lines()[0];
    }
}

}  // namespace
}  // namespace qv::platform
