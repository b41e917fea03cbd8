/*
 * Assembles one run of the game from its options and JSON documents, brings up the first scene and
 * takes the run down again. The constructor works in dependency order: settings first, then the
 * runtime, then what hangs on it (preferences, the repeating save check, physics, the host, the
 * services). start() is a separate step that loads the first entry of the build list. The
 * destructor and abandon() share ended_, which decides whether the orderly shutdown still runs.
 */
#include "apps/common/game_app.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "engine/core/json_reader.h"
#include "engine/physics/bullet_physics.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/user_data_folder.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/runtime_options.h"

namespace qv::app {

namespace {

constexpr const char* kMenuScene = "MainMenu";
constexpr double kSaveWatchSeconds = 1.0;
constexpr double kSaveRetrySeconds = 5.0;

// `what` goes into the message, so "settings file" gives "the settings file: ..." followed by the
// reader's own text. Only JsonReadError is converted; other exceptions pass through unchanged.
nlohmann::json read_json_document(const std::filesystem::path& file, const char* what) {
    try {
        return read_json_file(file);
    } catch (const JsonReadError& e) {
        throw AppError(std::string("the ") + what + ": " + e.what());
    }
}

// The pointers lead into the object services_ owns, so they are good only until services_ is
// reset.
void provide_services(Runtime& rt, platform::Services& s) {
    rt.provide<platform::Services>(&s);
    rt.provide<platform::AdSdk>(&s.ads);
    rt.provide<platform::Mediation>(&s.mediation);
    rt.provide<platform::RemoteConfig>(&s.remote_config);
    rt.provide<platform::Analytics>(&s.analytics);
    rt.provide<platform::Notifications>(&s.notifications);
    rt.provide<platform::DailyRewardCalendar>(&s.calendar);
    rt.provide<platform::RatePrompt>(&s.rate);
    rt.provide<platform::Consent>(&s.consent);
}

}  // namespace

nlohmann::json GameApp::read_settings(const AppOptions& options) {
    if (!options.settings_file.empty()) {
        auto doc = read_json_document(options.settings_file, "settings file");
        // Valid JSON such as [1, 2] parses but is refused here, so callers can rely on getting an
        // object.
        if (!doc.is_object())
            throw AppError(options.settings_file.string() + ": settings are a JSON object");
        return doc;
    }
    // Unlike a file named in the options, the default one may be absent, which yields an empty
    // object.
    auto file = options.content_dir / "settings.json";
    if (!std::filesystem::exists(file)) return nlohmann::json::object();
    auto doc = read_json_document(file, "settings file");
    if (!doc.is_object()) throw AppError(file.string() + ": settings are a JSON object");
    return doc;
}

GameApp::GameApp(AppOptions options) : options_(std::move(options)) {
    // Filled in before anything else, because the scene cache, prefs.json and data_dir() all build
    // on this path.
    if (options_.data_dir.empty()) options_.data_dir = user_data_folder("quorvane");
    nlohmann::json settings = read_settings(options_);
    nlohmann::json remote_values = nlohmann::json::object();
    if (auto file = options_.content_dir / "remote_config.json"; std::filesystem::exists(file))
        remote_values = read_json_document(file, "remote configuration document");

    try {
        runtime_ = std::make_unique<Runtime>(RuntimeOptions{
            .content_dir = options_.content_dir,
            .data_dir = options_.data_dir,
            .scene_cache_dir =
                options_.scene_cache ? options_.data_dir / "scene-cache" : std::filesystem::path(),
            .seed = options_.seed,
            .deterministic_loads = options_.deterministic_loads,
            // A level that cannot be loaded, reloading itself, leaves for the menu.
            .fallback_scene = kMenuScene,
            .settings = settings,
        });
    } catch (const std::exception& e) {
        // The asset list is read here; its errors name the file.
        throw AppError(e.what());
    }
    // At this point the runtime has no preferences, physics or services from this constructor yet,
    // so the callback must not count on them.
    if (options_.on_runtime) options_.on_runtime(*runtime_);
    runtime_->set_prefs(std::make_unique<Preferences>(
        options_.data_dir / "prefs.json", runtime_->log(),
        options_.prefs_file_ops ? options_.prefs_file_ops : posix_file_ops()));
    if (const Preferences& prefs = runtime_->prefs(); prefs.started_from_defaults()) {
        // Nothing is lost: the unreadable file is kept for the player or for support.
        std::string where = prefs.set_aside_to().empty() ? prefs.file().string()
                                                         : prefs.set_aside_to().string();
        runtime_->notify("Your saved progress could not be read, so the game starts afresh. "
                         "The old file is kept as " + where + ".");
    }
    watch_saves();
    runtime_->set_physics(make_bullet_physics(*runtime_));
    host_ = std::make_unique<platform::RuntimeHost>(*runtime_);
    // The same choice as read_settings() makes, but without the existence check: the path passed
    // on may name a default file that is absent.
    const auto settings_file = !options_.settings_file.empty() ? options_.settings_file
                                                               : options_.content_dir / "settings.json";
    services_ = std::make_unique<platform::LocalServices>(*host_, settings, remote_values,
                                                          settings_file.string());
    provide_services(*runtime_, services_->services());
    // A full-screen ad or the rate prompt covers the game as another app's screen would.
    runtime_->hold = [s = services_.get()] {
        // The consent form and the reward calendar count as modals in modal_name() but do not hold
        // the runtime here.
        return s->full_screen_ad().has_value() || s->rate_prompt_up();
    };
}

GameApp::~GameApp() {
    // The game's destruction hooks may still talk to the services, so the runtime ends first;
    // the services go before the runtime object itself because they hold its host.
    if (!ended_) runtime_->shutdown();
    // Reverse order of construction, since services_ was built on *host_ and host_ on *runtime_.
    // After abandon() these resets still run; only shutdown() is skipped.
    services_.reset();
    host_.reset();
    runtime_.reset();
}

void GameApp::start() {
    Runtime& rt = *runtime_;
    try {
        rt.load_build_list();
    } catch (const std::exception& e) {
        throw AppError(e.what());
    }
    if (rt.build_list().empty())
        throw AppError((options_.content_dir / "build.json").string() +
                       ": the build list is empty");
    // The check above must come first: front() on an empty list is undefined.
    const std::string& first = rt.build_list().front();
    std::unique_ptr<Scene> scene;
    try {
        scene = rt.loader().load_file(rt.scene_file(first), first);
    } catch (const std::exception& e) {
        throw AppError(e.what());
    }
    // Must precede enter_scene(), which takes the scene away; index 0 matches front() of the build
    // list. Errors from entering the scene are not turned into AppError.
    scene->set_build_index(0);
    rt.enter_scene(std::move(scene));
}

void GameApp::watch_saves() {
    // Each call arms a single check, and the callback arms the next as its last step. It captures
    // `this`, so the app must outlive the runtime's timers.
    runtime_->after_unscaled(kSaveWatchSeconds, [this] {
        Preferences& prefs = runtime_->prefs();
        if (auto trouble = prefs.write_trouble()) {
            const double now = runtime_->clock().unscaled_time();
            // A streak first seen at time 10 is told once and sets the retry to 15; the checks in
            // between do nothing, and the first at or after 15 flushes and moves the retry on by
            // five seconds. A different streak number brings a new message.
            if (trouble->streak != told_save_streak_) {
                told_save_streak_ = trouble->streak;
                next_save_retry_ = now + kSaveRetrySeconds;
                runtime_->notify("Your progress could not be saved (" + trouble->why +
                                 "). The game keeps trying; your last save is kept.");
            } else if (now >= next_save_retry_) {
                next_save_retry_ = now + kSaveRetrySeconds;
                prefs.flush();
            }
        }
        watch_saves();
    });
}

void GameApp::abandon() {
    if (ended_) return;
    // Set before the runtime is abandoned, so a second call does nothing and the destructor does
    // not run shutdown().
    ended_ = true;
    runtime_->abandon();
}

}  // namespace qv::app
