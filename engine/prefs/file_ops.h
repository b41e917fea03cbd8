#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

// The few file operations the preferences need, behind an interface so that tests can make the
// disk fail in every way a phone's storage can. Each returns false on failure and puts a readable
// reason (the operation, the path and the system's message) into `err`.
class FileOps {
  public:
    enum class ReadResult { Ok, Missing, TooLarge, Failed };

    virtual ~FileOps();

    // Reads the whole file into `out`; a file larger than `max_bytes` is not read at all.
    virtual ReadResult read_file(const std::filesystem::path& file, std::size_t max_bytes,
                                 std::string& out, std::string& err) = 0;
    // Creates the file afresh, writes all of `data` and syncs it to the storage. Fails when
    // anything is already at the name: a file there is never truncated and a link there is
    // never followed, so a link planted at a temporary's name cannot redirect the write.
    virtual bool write_file(const std::filesystem::path& file, std::string_view data,
                            std::string& err) = 0;
    // Replaces `to` atomically.
    virtual bool rename(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::string& err) = 0;
    // Makes the folder's entries (a finished rename) durable.
    virtual bool sync_dir(const std::filesystem::path& dir, std::string& err) = 0;
    virtual bool exists(const std::filesystem::path& file) = 0;
    virtual bool create_dirs(const std::filesystem::path& dir, std::string& err) = 0;
    // Only ever used on the store's own temporary file; player data is moved aside, never removed.
    virtual bool remove_temp(const std::filesystem::path& file, std::string& err) = 0;
};

std::shared_ptr<FileOps> posix_file_ops();

}  // namespace qv
