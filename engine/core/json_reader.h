#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qv {

// A JSON document the game reads that is larger or deeper than this is not ours. The limits keep
// a hostile or broken file from exhausting memory and, above all, from recursing off the end of
// the stack in the recursive walks, copies and prints of the document that follow its parse.
struct JsonLimits {
    std::uintmax_t max_bytes = 4u << 20;
    int max_depth = 64;
    // Hand-edited content (scenes, prefabs) may hold comments and a comma closing a list.
    bool hand_edited = false;
};

class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one reader for every JSON file the apps read (settings, remote values, the asset list,
// the services' files, scenes and prefabs). Errors name the file: missing, unreadable, too
// large, nested too deeply, or not valid JSON (a number beyond the double range included).
nlohmann::json read_json_file(const std::filesystem::path& file, const JsonLimits& limits = {});
// The same, without throwing: nothing, and why in `err`.
std::optional<nlohmann::json> try_read_json_file(const std::filesystem::path& file,
                                                 std::string& err,
                                                 const JsonLimits& limits = {});
// A document already in memory; `label` names it in errors.
nlohmann::json parse_json_text(std::string_view text, const std::string& label,
                               const JsonLimits& limits = {});

// How deeply arrays and objects nest in `text`, measured without parsing it (strings and
// comments skipped), stopping as soon as `limit` is passed.
int json_nesting(std::string_view text, int limit);

// `text` without the commas that close a list or an object ("[a, b,]"); texts and comments
// are left as they are.
std::string without_closing_commas(std::string text);

}  // namespace qv
