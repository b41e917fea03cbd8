/*
 * Implements the preferences' file operations on POSIX calls, turning each failure into a readable
 * reason. A durable replace takes several of them in order: remove_temp clears the temporary name,
 * write_file creates and syncs the new content, rename puts it in place and sync_dir makes the new
 * name last. The operations share no state, so that order is up to the caller.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/prefs/file_ops.h"

namespace qv {

FileOps::~FileOps() = default;

namespace {

// Takes the error code as an argument so that errno is read at the call, before the string work
// here can change it.
std::string failure(std::string_view what, const std::filesystem::path& path, int error) {
    std::string msg(what);
    msg += ' ';
    msg += path.string();
    msg += ": ";
    msg += std::strerror(error);
    return msg;
}

// Closes on every path out, so that an early error return cannot leak the descriptor.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // A close can report a write error that the kernel held back, so its result matters.
    int release_and_close() {
        int rc = ::close(fd_);
        // Cleared even when the close failed, so the destructor cannot close the same number again
        // after another open has reused it.
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

// A signal can interrupt the sync before it finishes, so only EINTR is retried. Other errors
// return with errno intact for the caller's message.
int fsync_retrying(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

class PosixFileOps final : public FileOps {
  public:
    ReadResult read_file(const std::filesystem::path& file, std::size_t max_bytes, std::string& out,
                         std::string& err) override {
        FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) {
            if (errno == ENOENT) return ReadResult::Missing;
            err = failure("open", file, errno);
            return ReadResult::Failed;
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) {
            err = failure("stat", file, errno);
            return ReadResult::Failed;
        }
        // Folders and devices can be opened for reading too, but the size check below only means
        // something for a regular file.
        if (!S_ISREG(st.st_mode)) {
            err = "read " + file.string() + ": not a regular file";
            return ReadResult::Failed;
        }
        if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return ReadResult::TooLarge;
        // Returns above this line leave out as it was; a failure further down may leave part of
        // the file in it.
        out.clear();
        char buf[64 * 1024];
        for (;;) {
            ssize_t n = ::read(fd.get(), buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                err = failure("read", file, errno);
                return ReadResult::Failed;
            }
            if (n == 0) break;
            // The file may have grown since the size check.
            if (out.size() + static_cast<std::size_t>(n) > max_bytes) return ReadResult::TooLarge;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return ReadResult::Ok;
    }

    bool write_file(const std::filesystem::path& file, std::string_view data,
                    std::string& err) override {
        // O_EXCL fails if the name is taken, so a leftover temporary must be removed first. Mode
        // 0600 lets only the owner read or write the file.
        FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            err = failure("open", file, errno);
            return false;
        }
        std::size_t done = 0;
        // One write may take fewer bytes than asked: if 6 of 10 go through, the next pass sends 4
        // from offset 6. Empty data skips the loop and still yields a synced, empty file.
        while (done < data.size()) {
            ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                err = failure("write", file, errno);
                return false;
            }
            // A zero return sets no errno to report, and trying again could loop forever.
            if (n == 0) {
                err = "write " + file.string() + ": no progress";
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        // Must succeed before the caller renames the file, or the final name could point at
        // content that a power cut loses. A failure from here on leaves the file behind for the
        // caller to remove.
        if (fsync_retrying(fd.get()) != 0) {
            err = failure("fsync", file, errno);
            return false;
        }
        if (fd.release_and_close() != 0) {
            err = failure("close", file, errno);
            return false;
        }
        return true;
    }

    bool rename(const std::filesystem::path& from, const std::filesystem::path& to,
                std::string& err) override {
        // An existing target is replaced in one step, but both paths must lie on the same file
        // system; the writer's temporary sits beside its target.
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            err = failure("rename", from, errno) + " (to " + to.string() + ")";
            return false;
        }
        return true;
    }

    bool sync_dir(const std::filesystem::path& dir, std::string& err) override {
        FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() < 0) {
            err = failure("open folder", dir, errno);
            return false;
        }
        if (fsync_retrying(fd.get()) != 0) {
            // Some file systems cannot sync a folder at all; the rename itself has happened.
            if (errno == EINVAL || errno == ENOTSUP) return true;
            err = failure("fsync folder", dir, errno);
            return false;
        }
        return true;
    }

    bool exists(const std::filesystem::path& file) override {
        struct stat st {};
        // Looks at a link itself rather than its target, so a dangling link counts as existing.
        // Any error, such as a folder that may not be searched, reads as false.
        return ::lstat(file.c_str(), &st) == 0;
    }

    bool create_dirs(const std::filesystem::path& dir, std::string& err) override {
        std::error_code ec;
        // The error_code overload reports failure instead of throwing, and a folder that already
        // exists is no error.
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            err = "create folder " + dir.string() + ": " + ec.message();
            return false;
        }
        return true;
    }

    bool remove_temp(const std::filesystem::path& file, std::string& err) override {
        // A file already gone counts as success, so a first flush with no leftover temporary goes
        // ahead. A link is removed itself, not what it points to.
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
            err = failure("remove", file, errno);
            return false;
        }
        return true;
    }
};

}  // namespace

std::shared_ptr<FileOps> posix_file_ops() {
    return std::make_shared<PosixFileOps>();
}

}  // namespace qv
