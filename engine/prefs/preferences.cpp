/*
 * Keeps the live values in a map in memory and ties it to the file on disk. Construction prepares
 * the folder, clears a leftover temporary file and loads the map; a file that cannot be used is
 * moved aside, and if that fails the writer is told to refuse writes. After that the getters and
 * setters work on the map alone, and flush() passes a copy of it to the writer.
 */
#include "engine/prefs/preferences.h"

#include <cmath>
#include <utility>

namespace qv {

namespace {

constexpr std::string_view kPrefix = "preferences: ";
// Enough for a lifetime of damaged files; past it the store keeps the file and refuses writes.
constexpr int kMaxAsideSlots = 1000;

}  // namespace

Preferences::Preferences(std::filesystem::path file, Log& log, std::shared_ptr<FileOps> ops)
    : file_(std::move(file)), log_(log), ops_(std::move(ops)), writer_(file_, log_, ops_) {
    std::string err;
    auto dir = file_.parent_path();
    // A bare file name has an empty parent path and needs no folder created.
    if (!dir.empty() && !ops_->create_dirs(dir, err)) {
        // Flushes will fail and say so; the game still runs from defaults.
        log_.error(std::string(kPrefix) + err);
    }
    // Must come before the first flush: later on, a file of this name could be one the writer is
    // busy with.
    remove_stale_temp();
    load();
}

Preferences::~Preferences() = default;

void Preferences::remove_stale_temp() {
    // A flush killed before its rename leaves its temporary file; the state it held never became
    // the store's, so the last completed flush in the real file is the one that counts.
    auto temp = PrefsWriter::temp_file_for(file_);
    if (!ops_->exists(temp)) return;
    std::string err;
    if (ops_->remove_temp(temp, err)) {
        log_.info(std::string(kPrefix) + "removed " + temp.string() +
                  ", left over from an interrupted flush");
    } else {
        log_.error(std::string(kPrefix) + "could not remove the stale temporary file: " + err);
    }
}

void Preferences::load() {
    std::string text;
    std::string err;
    switch (ops_->read_file(file_, PrefsFile::kMaxBytes, text, err)) {
        // The map stays empty and started_from_defaults_ stays false, so a first run is not
        // reported as a loss.
        case FileOps::ReadResult::Missing:
            return;  // first run
        case FileOps::ReadResult::TooLarge:
            set_aside("larger than " + std::to_string(PrefsFile::kMaxBytes) + " bytes");
            return;
        // A file that exists but cannot be opened or read is treated like a damaged one and moved
        // aside as well.
        case FileOps::ReadResult::Failed:
            set_aside(err);
            return;
        case FileOps::ReadResult::Ok:
            break;
    }
    std::string why;
    if (!PrefsFile::decode(text, values_, why)) set_aside(why);
}

void Preferences::set_aside(const std::string& raw_why) {
    values_.clear();
    started_from_defaults_ = true;
    const std::string why = PrefsFile::printable(raw_why);
    // Survives only if all the slots are taken; otherwise the reason of the failed rename replaces
    // it.
    std::string err = "no free name to move it to";
    // Takes the first free number: with .corrupt-1 and .corrupt-2 present, the file becomes
    // .corrupt-3. The exists() check matters because rename would replace an earlier copy.
    for (int n = 1; n <= kMaxAsideSlots; ++n) {
        auto aside = file_;
        aside += ".corrupt-" + std::to_string(n);
        if (ops_->exists(aside)) continue;
        err.clear();
        if (!ops_->rename(file_, aside, err)) break;
        std::string sync_err;
        // By now the file has moved, so a failed sync is only logged and does not lead to the
        // refusal below.
        if (!ops_->sync_dir(file_.parent_path().empty() ? "." : file_.parent_path(), sync_err)) {
            log_.error(std::string(kPrefix) + sync_err);
        }
        log_.error(std::string(kPrefix) + file_.string() + " is unreadable (" + why +
                   "); moved aside to " + aside.string() + ", starting from defaults");
        set_aside_to_ = aside;
        return;
    }
    // The damaged file may be the player's only copy of their progress: leave it where it is and
    // never write over it in this run.
    log_.error(std::string(kPrefix) + file_.string() + " is unreadable (" + why +
               ") and could not be moved aside (" + err +
               "); starting from defaults, and flushes will not replace it");
    // Runs inside the constructor, before any flush can be handed over. Refused flushes are still
    // counted as failed.
    writer_.refuse_writes(file_.string() +
                          " could not be moved aside at start and is kept as it is");
}

int Preferences::get_int(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    // get_if gives null when the key holds another type. Nothing is converted: a stored float 2.0
    // read as an int yields `def`.
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float Preferences::get_float(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

// Returns a copy, so the text stays valid when the key is changed later.
std::string Preferences::get_string(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    }
    return std::string(def);
}

// One bad key would make the encoder throw and fail the whole flush, so it is stopped here at the
// cost of that key alone. The message leaves the key out because its bytes are not valid text.
bool Preferences::storable_key(std::string_view key, std::string_view op) {
    if (PrefsFile::storable_text(key)) return true;
    log_.error(std::string(kPrefix) + std::string(op) + " refused: the key is not valid UTF-8");
    return false;
}

void Preferences::store(std::string_view key, PrefsValue v) {
    // The map compares with std::less<>, so the lookup needs no temporary std::string; one is
    // built only for a new key.
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(v));
    } else {
        it->second = std::move(v);
    }
}

void Preferences::set_int(std::string_view key, int v) {
    if (storable_key(key, "set_int")) store(key, v);
}

void Preferences::set_float(std::string_view key, float v) {
    if (!storable_key(key, "set_float")) return;
    // JSON has no form for NaN or infinity. The library would write null, which the strict reader
    // refuses, and the whole file would be set aside at the next start.
    if (!std::isfinite(v)) {
        log_.error(std::string(kPrefix) + "set_float \"" + std::string(key) +
                   "\" refused: the value is not a finite number");
        return;
    }
    store(key, v);
}

void Preferences::set_string(std::string_view key, std::string_view v) {
    if (!storable_key(key, "set_string")) return;
    if (!PrefsFile::storable_text(v)) {
        log_.error(std::string(kPrefix) + "set_string \"" + std::string(key) +
                   "\" refused: the text is not valid UTF-8");
        return;
    }
    store(key, std::string(v));
}

bool Preferences::has_key(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Preferences::flush() {
    ++flush_count_;
    // The map is copied into the by-value parameter, so later setters cannot alter what is being
    // written.
    writer_.hand_over(values_, flush_count_);
    // With a writer thread this says that the snapshot was handed over, not that it has reached
    // the disk.
    if (on_flush) on_flush(flush_count_);
}

void Preferences::wait_idle() {
    writer_.wait_idle();
}

std::vector<std::string> Preferences::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back(key);
    return out;
}

}  // namespace qv
