// The preferences file as the player's storage might hand it back: any bytes at all. A file the
// store accepts must survive a flush and a reload unchanged; one it refuses is set aside.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "tests/support/temp_folder.h"

namespace {

using Snapshot = std::map<std::string, qv::PrefsValue>;

Snapshot snapshot(const qv::Preferences& prefs) {
    Snapshot out;
    for (const auto& key : prefs.keys()) {
        if (prefs.has_key(key)) {
            // Each getter answers for its own type only; the default tells which one holds it.
            const int i = prefs.get_int(key, 7);
            const float f = prefs.get_float(key, 7.5f);
            const std::string s = prefs.get_string(key, "\x01");
            if (i != 7 || prefs.get_int(key, 8) != 8) {
                out[key] = i;
            } else if (f != 7.5f || prefs.get_float(key, 8.5f) != 8.5f) {
                out[key] = f;
            } else {
                out[key] = s;
            }
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qv::test_support::TempFolder dir{"qv-fuzz"};
    dir.clear();
    auto file = dir.write("prefs.json", data, size);

    Snapshot before;
    {
        qv::Log log;
        qv::Preferences prefs(file, log);
        prefs.get_int("HighScore");
        prefs.get_float("MusicVolume", 1.f);
        prefs.get_string("PlayerName", "Officer");
        before = snapshot(prefs);
        prefs.set_int("Launches", prefs.get_int("Launches") + 1);
        before["Launches"] = prefs.get_int("Launches");
        prefs.flush();
        prefs.wait_idle();
        if (prefs.failed_flush_count() != 0) {
            std::fprintf(stderr, "a flush failed on a writable folder\n");
            std::abort();
        }
    }
    qv::Log log;
    qv::Preferences reread(file, log);
    if (snapshot(reread) != before) {
        std::fprintf(stderr, "the preferences changed across a flush and a reload\n");
        std::abort();
    }
    return 0;
}
