#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/file_ops.h"
#include "engine/prefs/prefs_file.h"
#include "engine/prefs/prefs_writer.h"

namespace qv {

// The engine's persistent key-value store of 32-bit integers, floats and strings.
//
// A write is visible at once; only flush() makes it durable, and a flush replaces the file
// atomically, so after a crash the file holds the state of one completed flush, never a mixture.
// Everything but the snapshot handoff runs on the main thread without locks; the disk is touched
// by the writer thread only (and once at construction, to load).
class Preferences {
  public:
    Preferences(std::filesystem::path file, Log& log,
                std::shared_ptr<FileOps> ops = posix_file_ops());
    ~Preferences();  // finishes the pending write, then stops the writer thread

    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // A key stored with another type reads as absent.
    int get_int(std::string_view key, int def = 0) const;
    float get_float(std::string_view key, float def = 0.f) const;
    std::string get_string(std::string_view key, std::string_view def = {}) const;

    void set_int(std::string_view key, int v);
    // A value the file could not hold (a non-finite float, text that is not UTF-8) is refused
    // with an error in the log, and the key keeps what it had.
    void set_float(std::string_view key, float v);
    void set_string(std::string_view key, std::string_view v);

    bool has_key(std::string_view key) const;

    void flush();      // non-blocking: hands a snapshot to the writer thread
    void wait_idle();  // blocks until every handed snapshot is on disk (or has failed, logged)

    std::uint64_t flush_count() const { return flush_count_; }
    // Flushes whose write failed so far; each is also an error line in the log.
    std::uint64_t failed_flush_count() const { return writer_.failed_writes(); }
    // Whether the newest finished flush failed (a full disk, a folder that became read-only),
    // which streak of failures this is, and why. The file on disk still holds the last flush
    // that succeeded; flushing again is how to keep trying.
    std::optional<PrefsWriter::Trouble> write_trouble() const { return writer_.trouble(); }
    const std::filesystem::path& file() const { return file_; }
    std::vector<std::string> keys() const;  // sorted

    // Whether the stored file could not be read at start, so the run began from defaults; the
    // app tells the player. `set_aside_to` names where the file went (empty: it stayed put).
    bool started_from_defaults() const { return started_from_defaults_; }
    const std::filesystem::path& set_aside_to() const { return set_aside_to_; }

    // Called on the main thread inside flush(), so the simulator can trace flushes.
    std::function<void(std::uint64_t flush_no)> on_flush;

  private:
    bool started_from_defaults_ = false;
    std::filesystem::path set_aside_to_;
    void load();
    void remove_stale_temp();
    void set_aside(const std::string& raw_why);
    bool storable_key(std::string_view key, std::string_view op);
    void store(std::string_view key, PrefsValue v);

    const std::filesystem::path file_;
    Log& log_;
    const std::shared_ptr<FileOps> ops_;
    PrefsValues values_;
    std::uint64_t flush_count_ = 0;
    PrefsWriter writer_;  // last: its thread must stop before anything above goes
};

}  // namespace qv
