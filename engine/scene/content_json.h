#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qv {

// Reads the hand-edited JSON of scenes and prefabs (comments, a comma closing a list) straight
// into a document, several times faster than the general reader: a menu's scene file is a
// hundred kilobytes, and its parse was half of its load. It gives exactly the document the
// general reader gives. Anything it does not take plainly (a fault of any kind, nesting deeper
// than max_depth, a \u escape, a byte order mark, a number at the edge of its range) gives
// nothing, and the general reader then reads the text and names the fault as it always has.
std::optional<nlohmann::json> parse_content_json(std::string_view text, int max_depth);

}  // namespace qv
