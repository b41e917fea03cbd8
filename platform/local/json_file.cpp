#include "platform/local/json_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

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

// Iterative, so that measuring a hostile document cannot itself overflow the stack.
bool nested_deeper_than(const nlohmann::json& doc, int limit) {
    std::vector<std::pair<const nlohmann::json*, int>> stack{{&doc, 0}};
    while (!stack.empty()) {
        auto [j, depth] = stack.back();
        stack.pop_back();
        if (!j->is_structured()) continue;
        if (depth >= limit) return true;
        for (const auto& child : *j) stack.emplace_back(&child, depth + 1);
    }
    return false;
}

}  // namespace

JsonFile::JsonFile(ServiceHost& host, std::string file_name)
    : host_(host), file_name_(std::move(file_name)) {}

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
    auto temp_path = final_path;
    temp_path += ".tmp";
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok =
        fd >= 0 && write_all(fd, document.dump(2, ' ', false, kReplace) + "\n") && ::fsync(fd) == 0;
    std::string why = ok ? "" : errno_text();
    if (fd >= 0) ::close(fd);
    if (ok) {
        std::filesystem::rename(temp_path, final_path, ec);
        if (ec) {
            ok = false;
            why = ec.message();
        }
    }
    if (!ok) host_.log_error("could not write " + final_path.string() + ": " + why);
    return ok;
}

std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path, std::string& err) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxDocumentBytes) {
        err = path.string() + ": larger than " + std::to_string(kMaxDocumentBytes) + " bytes";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path.string() + ": cannot be opened";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        err = path.string() + ": cannot be read";
        return std::nullopt;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::exception& e) {
        // Not only parse_error: a number beyond the double range is an out_of_range error.
        err = path.string() + ": not valid JSON: " + e.what();
        return std::nullopt;
    }
    if (nested_deeper_than(doc, kMaxDocumentDepth)) {
        err = path.string() + ": nested more than " + std::to_string(kMaxDocumentDepth) +
              " levels deep";
        return std::nullopt;
    }
    return doc;
}

bool append_json_line(const std::filesystem::path& path, const nlohmann::json& line,
                      std::string& err) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        err = path.string() + ": " + errno_text();
        return false;
    }
    bool ok = write_all(fd, line.dump(-1, ' ', false, kReplace) + "\n");
    if (!ok) err = path.string() + ": " + errno_text();
    ::close(fd);
    return ok;
}

}  // namespace qv::platform
