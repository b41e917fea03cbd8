#include "engine/prefs/prefs_writer.h"

#include <exception>
#include <utility>

#include "engine/core/threads.h"

namespace qv {

namespace {

constexpr std::string_view kFlushFailed = "preferences: flush failed: ";

std::filesystem::path folder_of(const std::filesystem::path& file) {
    auto dir = file.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

}  // namespace

PrefsWriter::PrefsWriter(std::filesystem::path file, Log& log, std::shared_ptr<FileOps> ops)
    : file_(std::move(file)),
      temp_(temp_file_for(file_)),
      dir_(folder_of(file_)),
      log_(log),
      ops_(std::move(ops)) {
    // Started in the body, when the other members are ready, because run() uses them at once.
    if constexpr (kHaveThreads) thread_ = std::thread([this] { run(); });
}

PrefsWriter::~PrefsWriter() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock; otherwise the writer could test its condition, miss the change and
        // sleep through the notification.
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

std::filesystem::path PrefsWriter::temp_file_for(const std::filesystem::path& file) {
    auto temp = file;
    // Staying in the folder of the real file keeps the rename within one file system, which it
    // needs to be atomic.
    temp += ".tmp";
    return temp;
}

void PrefsWriter::hand_over(PrefsValues snapshot, std::uint64_t flush_no) {
    // The superseded snapshot is freed after the lock is released.
    std::optional<PrefsValues> superseded;
    {
        std::lock_guard lock(mutex_);
        superseded = std::exchange(pending_, std::move(snapshot));
        pending_no_ = flush_no;
        // If flushes 2 and 3 arrive while 1 is being written, 3 replaces 2, and done_no_ goes from
        // 1 straight to 3.
        handed_no_ = flush_no;
    }
    if constexpr (!kHaveThreads) {
        // No writer thread: the write happens here, before flush() returns.
        std::unique_lock lock(mutex_);
        write_pending(lock);
        return;
    }
    wake_.notify_one();
}

void PrefsWriter::wait_idle() {
    std::unique_lock lock(mutex_);
    // A failed or refused write also advances done_no_, so the wait ends in those cases too.
    idle_.wait(lock, [this] { return done_no_ == handed_no_; });
}

std::uint64_t PrefsWriter::failed_writes() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

std::optional<PrefsWriter::Trouble> PrefsWriter::trouble() const {
    std::lock_guard lock(mutex_);
    if (!failing_) return std::nullopt;
    return Trouble{streaks_, last_error_};
}

void PrefsWriter::refuse_writes(std::string why) {
    std::lock_guard lock(mutex_);
    refused_ = std::move(why);
}

void PrefsWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_.has_value() || stopping_; });
        // The slot is tested rather than stopping_, so a snapshot handed over just before
        // destruction is still written.
        if (!pending_) return;  // stopping, and nothing is left to write
        write_pending(lock);
    }
}

void PrefsWriter::write_pending(std::unique_lock<std::mutex>& lock) {
    PrefsValues snapshot = std::move(*pending_);
    pending_.reset();
    std::uint64_t no = pending_no_;
    std::string refused = refused_;
    lock.unlock();

    std::string why = refused;
    const bool ok = refused.empty() && write_now(snapshot, why);
    if (!ok) log_.error(std::string(kFlushFailed) + why);
    snapshot.clear();

    lock.lock();
    if (ok) {
        failing_ = false;
    } else {
        ++failed_;
        if (!failing_) ++streaks_;
        failing_ = true;
        last_error_ = std::move(why);
    }
    done_no_ = no;
    idle_.notify_all();
}

bool PrefsWriter::write_now(const PrefsValues& snapshot, std::string& why) {
    std::string data;
    try {
        data = PrefsFile::encode(snapshot);
    } catch (const std::exception& e) {
        why = "could not encode the preferences (" + std::string(e.what()) + "); " +
              file_.string() + " is unchanged";
        return false;
    }
    if (data.size() > PrefsFile::kMaxBytes) {
        // It would be written, but refused as hostile at the next start.
        why = "the preferences take " + std::to_string(data.size()) + " bytes, more than the " +
              std::to_string(PrefsFile::kMaxBytes) + " a file may hold; " + file_.string() +
              " is unchanged";
        return false;
    }

    std::string err;
    // Whatever sits at the temporary's name (a file left by a killed run, a planted link) goes
    // first; the exclusive create then fails rather than follow anything put back meanwhile.
    if (!ops_->remove_temp(temp_, err) || !ops_->write_file(temp_, data, err) ||
        !ops_->rename(temp_, file_, err)) {
        std::string cleanup_err;
        if (!ops_->remove_temp(temp_, cleanup_err)) err += "; " + cleanup_err;
        why = err + "; " + file_.string() + " is unchanged";
        return false;
    }
    if (!ops_->sync_dir(dir_, err)) {
        // The new file is complete and in place, but its name may not survive a power cut.
        why = err + "; " + file_.string() + " is replaced but may not be durable";
        return false;
    }
    return true;
}

}  // namespace qv
