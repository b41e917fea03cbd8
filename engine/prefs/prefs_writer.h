#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/prefs/file_ops.h"
#include "engine/prefs/prefs_file.h"

namespace qv {

// Puts snapshots of the preferences on disk from its own thread, so that the main thread never
// waits for storage (where there are no threads, see kHaveThreads, it writes at the handover). Only the newest snapshot handed over matters: one still waiting when a
// newer one arrives is dropped unwritten.
class PrefsWriter {
  public:
    PrefsWriter(std::filesystem::path file, Log& log, std::shared_ptr<FileOps> ops);
    ~PrefsWriter();  // writes what is still pending, then stops the thread

    PrefsWriter(const PrefsWriter&) = delete;
    PrefsWriter& operator=(const PrefsWriter&) = delete;

    static std::filesystem::path temp_file_for(const std::filesystem::path& file);

    void hand_over(PrefsValues snapshot, std::uint64_t flush_no);
    void wait_idle();
    std::uint64_t failed_writes() const;

    // Set while the newest finished write failed; the first write that succeeds ends the streak.
    struct Trouble {
        std::uint64_t streak = 0;  // counts the streaks of failures begun so far, from 1
        std::string why;           // what the last failure was, as logged
    };
    std::optional<Trouble> trouble() const;

    // Writing stays refused while the file on disk holds something the store could not read and
    // could not set aside: replacing it would destroy the player's only copy.
    void refuse_writes(std::string why);

  private:
    // The durable replace itself; false with the reason in `why`.
    bool write_now(const PrefsValues& snapshot, std::string& why);
    void run();
    // Writes the pending snapshot with the lock released meanwhile; called with it held.
    void write_pending(std::unique_lock<std::mutex>& lock);

    const std::filesystem::path file_;
    const std::filesystem::path temp_;
    const std::filesystem::path dir_;
    Log& log_;
    const std::shared_ptr<FileOps> ops_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<PrefsValues> pending_;
    std::uint64_t pending_no_ = 0;
    std::uint64_t handed_no_ = 0;
    std::uint64_t done_no_ = 0;
    std::uint64_t failed_ = 0;
    std::uint64_t streaks_ = 0;
    bool failing_ = false;
    std::string last_error_;
    std::string refused_;
    bool stopping_ = false;
    std::thread thread_;  // started once everything above exists
};

}  // namespace qv
