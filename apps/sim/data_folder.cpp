/*
 * Prepares the folder the simulator keeps its data in, emptying it on request and leaving a marker
 * file in one that was absent or empty. The path is examined first, then its entries are listed,
 * and only a marked folder whose entries all pass the name and file type checks is emptied.
 * Creation and marking come last, and a step that fails throws DataFolderError.
 */
#include "apps/sim/data_folder.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ads/full_screen_stage.h"
#include "platform/analytics/local_analytics.h"
#include "platform/calendar/local_daily_reward_calendar.h"
#include "platform/consent/local_consent.h"
#include "platform/notifications/local_notifications.h"
#include "platform/rate/local_rate_prompt.h"

namespace qv::sim {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefsFile = "prefs.json";

// The empty check matters because all_of is true for an empty range.
bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool DataFolder::is_game_file(std::string_view name) {
    if (name == kMarker) return true;
    const std::string_view bases[] = {
        kPrefsFile,
        platform::LocalNotifications::kFileName,
        platform::LocalDailyRewardCalendar::kFileName,
        platform::LocalRatePrompt::kFileName,
        platform::LocalConsent::kFileName,
        platform::LocalAnalytics::kFileName,
        platform::FullScreenStage::kFileName,
    };
    for (auto base : bases) {
        if (!name.starts_with(base)) continue;
        auto rest = name.substr(base.size());
        if (rest.empty() || rest == ".tmp") return true;
        // The prefix ".corrupt-" is 9 characters long, so "prefs.json.corrupt-12" leaves "12" and
        // passes, while "prefs.json.corrupt-" leaves nothing and is refused.
        if (rest.starts_with(".corrupt-") && all_digits(rest.substr(9))) return true;
    }
    return false;
}

void DataFolder::prepare(const fs::path& dir, bool fresh) {
    std::error_code ec;
    // The status is that of the path itself, so a symbolic link, even to a folder, is refused
    // below.
    auto status = fs::symlink_status(dir, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw DataFolderError(dir.string() + ": " + ec.message());
    bool absent = !fs::exists(status);
    if (!absent && !fs::is_directory(status))
        throw DataFolderError(dir.string() + ": the data folder is not a folder");

    std::vector<fs::path> entries;
    bool marked = false;
    if (!absent) {
        for (auto& e : fs::directory_iterator(dir, ec)) entries.push_back(e.path());
        // A folder that cannot be opened gives no entries, so this check keeps it from passing as
        // empty.
        if (ec) throw DataFolderError(dir.string() + ": " + ec.message());
        for (auto& p : entries)
            if (p.filename() == kMarker) marked = true;
    }

    if (fresh && !entries.empty()) {
        if (!marked)
            throw DataFolderError(dir.string() +
                                  ": --fresh empties only a data folder the simulator made "
                                  "(one holding " +
                                  std::string(kMarker) + "); this one is not");
        // Check everything first: nothing is removed unless everything may be.
        for (auto& p : entries) {
            // Links are not followed here either: a link or subfolder named "prefs.json" stops the
            // emptying.
            auto st = fs::symlink_status(p, ec);
            if (ec || !fs::is_regular_file(st) || !is_game_file(p.filename().string()))
                throw DataFolderError(dir.string() + ": --fresh refuses to empty a data folder " +
                                      "holding '" + p.filename().string() +
                                      "', which the game does not write");
        }
        for (auto& p : entries) {
            // The marker stays throughout, so a folder left half emptied by a failed removal can
            // still be emptied by a later run.
            if (p.filename() == kMarker) continue;
            fs::remove(p, ec);
            if (ec) throw DataFolderError(p.string() + ": cannot remove: " + ec.message());
        }
        entries.clear();
        entries.push_back(dir / kMarker);
    }

    if (absent) {
        fs::create_directories(dir, ec);
        if (ec)
            throw DataFolderError(dir.string() +
                                  ": cannot create the data folder: " + ec.message());
    }
    // A folder with other contents and no marker is used as it is and stays unmarked, so a later
    // fresh start refuses it.
    if (absent || entries.empty()) {
        std::ofstream mark(dir / kMarker);
        mark << "A data folder of quorvane-sim; `--fresh` may empty it.\n";
        if (!mark) throw DataFolderError(dir.string() + ": cannot write " + std::string(kMarker));
    }
}

}  // namespace qv::sim
