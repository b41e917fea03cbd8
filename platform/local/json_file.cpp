#include "platform/local/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/core/json_reader.h"

namespace qv::platform {

namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string errno_text() {
    return std::strerror(errno);
}

// Texts built by the game are written as given; a stray invalid UTF-8 byte must not throw.
constexpr auto kReplace = nlohmann::json::error_handler_t::replace;

// The settings, the remote values and the services' own files are a few kilobytes and a few
// levels deep. Far larger or deeper is not ours, and copying or printing a document nested
// without bound would recurse off the end of the stack.
constexpr std::uintmax_t kMaxDocumentBytes = 4u << 20;
constexpr int kMaxDocumentDepth = 64;

}  // namespace

JsonFile::JsonFile(ServiceHost& host, std::string file_name)
    : host_(host), file_name_(std::move(file_name)) {
    // A save that died between its temporary and the rename leaves the temporary behind; it is
    // never the document, so it goes (a planted link is removed, not followed).
    std::error_code ec;
    auto temp = temp_path();
    if (std::filesystem::symlink_status(temp, ec).type() != std::filesystem::file_type::not_found)
        std::filesystem::remove(temp, ec);
}

std::filesystem::path JsonFile::temp_path() const {
    auto temp = path();
    temp += ".tmp";
    return temp;
}

std::filesystem::path JsonFile::path() const {
    return host_.data_dir() / file_name_;
}

std::optional<nlohmann::json> JsonFile::load() {
    std::error_code ec;
    if (!std::filesystem::exists(path(), ec)) return std::nullopt;
    std::string err;
    auto document = read_json_file(path(), err);
    if (!document) move_aside(err);
    return document;
}

void JsonFile::move_aside(std::string_view reason) {
    auto from = path();
    std::filesystem::path to;
    std::error_code ec;
    for (int n = 1;; ++n) {
        to = from;
        to += ".corrupt-" + std::to_string(n);
        if (!std::filesystem::exists(to, ec)) break;
    }
    std::filesystem::rename(from, to, ec);
    host_.log_error(std::string(reason) + "; " +
                    (ec ? "could not move it aside: " + ec.message()
                        : "moved it to " + to.filename().string()) +
                    "; starting from defaults");
}

bool JsonFile::save(const nlohmann::json& document) {
    std::error_code ec;
    std::filesystem::create_directories(host_.data_dir(), ec);
    auto final_path = path();
    auto temp = temp_path();
    // Made afresh and never through a link: whatever sits at the temporary's name (a stale
    // file, a planted link) is removed first, and the rename then replaces the document's name
    // itself, never what a link there would point at.
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok =
        fd >= 0 && write_all(fd, document.dump(2, ' ', false, kReplace) + "\n") && ::fsync(fd) == 0;
    std::string why = ok ? "" : errno_text();
    if (fd >= 0) ::close(fd);
    if (ok) {
        std::filesystem::rename(temp, final_path, ec);
        if (ec) {
            ok = false;
            why = ec.message();
        }
    }
    // A failed save leaves no temporary behind.
    if (!ok && fd >= 0) ::unlink(temp.c_str());
    if (!ok) host_.log_error("could not write " + final_path.string() + ": " + why);
    return ok;
}

std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path, std::string& err) {
    return try_read_json_file(path, err, {.max_bytes = kMaxDocumentBytes,
                                          .max_depth = kMaxDocumentDepth});
}

bool append_json_line(const std::filesystem::path& path, const nlohmann::json& line,
                      std::string& err, std::uintmax_t max_bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::string text = line.dump(-1, ' ', false, kReplace) + "\n";
    // Never through a link: a link at the file's name is an error, not a way out of the folder.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), kFlags, 0644);
    struct stat st {};
    if (fd >= 0 && max_bytes > 0 && ::fstat(fd, &st) == 0 &&
        static_cast<std::uintmax_t>(st.st_size) + text.size() > max_bytes) {
        // Full: the file becomes the one older generation (replacing the previous one) and a new
        // file starts, so the log keeps at most twice the cap.
        ::close(fd);
        auto older = path;
        older += ".1";
        std::filesystem::rename(path, older, ec);
        fd = ec ? -1 : ::open(path.c_str(), kFlags | O_EXCL, 0644);
        if (ec) errno = ec.value();
    }
    if (fd < 0) {
        err = path.string() + ": " + errno_text();
        return false;
    }
    bool ok = write_all(fd, text);
    if (!ok) err = path.string() + ": " + errno_text();
    ::close(fd);
    return ok;
}

}  // namespace qv::platform
