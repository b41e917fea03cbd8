#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/service_host.h"

namespace qv::platform {

// One JSON document that a local service keeps in the data folder (pending notifications, the
// calendar's progress...). A save replaces the file atomically, so a crash leaves the previous
// document or the new one, never half of each. A file that cannot be read or parsed is moved
// aside (never deleted) and reported, and the service starts from its defaults.
class JsonFile {
public:
    JsonFile(ServiceHost& host, std::string file_name);

    // The document, or nothing when the file is absent or was moved aside.
    std::optional<nlohmann::json> load();
    bool save(const nlohmann::json& document);
    // For a document that parsed but does not have the service's shape.
    void move_aside(std::string_view reason);

    std::filesystem::path path() const;

private:
    std::filesystem::path temp_path() const;

    ServiceHost& host_;
    std::string file_name_;
};

// Reads a whole JSON file (settings, the remote values document). On failure returns nothing and
// says why in `err`, naming the file.
std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path, std::string& err);

// Appends `line` and a newline in one write, never through a link at `path`. With `max_bytes`,
// a file that would grow past it is first renamed to `path`.1 (replacing the one there) and a new
// one is started.
bool append_json_line(const std::filesystem::path& path, const nlohmann::json& line,
                      std::string& err, std::uintmax_t max_bytes = 0);

}  // namespace qv::platform
