/*
 * Gives the preference tests raw file access and a file layer that fails on demand. FaultyFileOps
 * forwards to the real POSIX layer and looks at its fault at the start of a write, rename or
 * folder sync; a fault meant for another step lets the call through. Reading, creating folders and
 * removing the temporary are not affected by it.
 */
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/prefs/file_ops.h"
#include "tests/support/temp_folder.h"

namespace qv::prefs_test {

// A fresh folder per test, removed with everything in it afterwards.
using test_support::TempFolder;

// A file that cannot be opened gives an empty string, just as an empty file does, so a caller that
// needs the file to exist must check for that.
inline std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The real file layer with one way of failing switched on at a time, failing the way the real
// one would: a short or full-disk write leaves part of the data in the file it was writing.
class FaultyFileOps final : public FileOps {
  public:
    enum class Fault {
        None,
        ShortWrite,
        DiskFull,
        ReadOnly,
        LinkPlanted,  // a link to `link_target` appears at the name just before the create
        FsyncFails,
        RenameFails,
        DirSyncFails
    };

    // Atomic, so a test may switch it while an operation on another thread loads it. It stays on
    // until changed, and fails each matching call until then.
    std::atomic<Fault> fault{Fault::None};
    // Not atomic, so set it before a flush can run with LinkPlanted.
    std::filesystem::path link_target;

    ReadResult read_file(const std::filesystem::path& file, std::size_t max_bytes, std::string& out,
                         std::string& err) override {
        return real_->read_file(file, max_bytes, out, err);
    }
    bool write_file(const std::filesystem::path& file, std::string_view data,
                    std::string& err) override {
        switch (fault.load()) {
            case Fault::ShortWrite:
                // Half is rounded down: of 101 bytes, 50 are written. The real call's result is
                // ignored and err is set afterwards, so the test sees the simulated message.
                real_->write_file(file, data.substr(0, data.size() / 2), err);
                err = "write " + file.string() + ": wrote " + std::to_string(data.size() / 2) +
                      " of " + std::to_string(data.size()) + " bytes";
                return false;
            case Fault::DiskFull:
                // Data shorter than 7 bytes is written whole, yet the call still reports failure.
                real_->write_file(file, data.substr(0, 7), err);
                err = "write " + file.string() + ": No space left on device";
                return false;
            case Fault::ReadOnly:
                // The real layer is not called, so no file is left behind.
                err = "open " + file.string() + ": Read-only file system";
                return false;
            case Fault::LinkPlanted:
                // Throws if the name is already taken, so the path must be free when the write
                // begins.
                std::filesystem::create_symlink(link_target, file);
                return real_->write_file(file, data, err);
            case Fault::FsyncFails:
                // All the data is written and only the report says otherwise, which leaves a
                // complete temporary for the store to clear away.
                real_->write_file(file, data, err);
                err = "fsync " + file.string() + ": Input/output error";
                return false;
            // RenameFails and DirSyncFails also land here: the write has to succeed for the flush
            // to get as far as those steps.
            default:
                return real_->write_file(file, data, err);
        }
    }
    bool rename(const std::filesystem::path& from, const std::filesystem::path& to,
                std::string& err) override {
        if (fault.load() == Fault::RenameFails) {
            // Neither path is touched, so the finished temporary stays at its old name and the
            // target keeps its former content.
            err = "rename " + from.string() + ": Permission denied";
            return false;
        }
        return real_->rename(from, to, err);
    }
    bool sync_dir(const std::filesystem::path& dir, std::string& err) override {
        if (fault.load() == Fault::DirSyncFails) {
            err = "fsync folder " + dir.string() + ": Input/output error";
            return false;
        }
        return real_->sync_dir(dir, err);
    }
    bool exists(const std::filesystem::path& file) override { return real_->exists(file); }
    bool create_dirs(const std::filesystem::path& dir, std::string& err) override {
        return real_->create_dirs(dir, err);
    }
    // Passed through under every fault, so the store can clean up after the failure it was given.
    bool remove_temp(const std::filesystem::path& file, std::string& err) override {
        return real_->remove_temp(file, err);
    }

  private:
    std::shared_ptr<FileOps> real_ = posix_file_ops();
};

}  // namespace qv::prefs_test
