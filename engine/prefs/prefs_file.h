#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace qv {

// A key holds exactly one of these; storing another type under it replaces the old value.
using PrefsValue = std::variant<int, float, std::string>;
using PrefsValues = std::map<std::string, PrefsValue, std::less<>>;

// The on-disk shape of the preferences:
//   {"format": 1, "int": {...}, "float": {...}, "string": {...}}
// Decoding is strict: anything this code would not have written is refused, so that a damaged
// file is set aside whole instead of being half-read and then overwritten.
class PrefsFile {
  public:
    static constexpr int kFormat = 1;
    // A preferences file is a few hundred bytes; anything near this size is not ours.
    static constexpr std::size_t kMaxBytes = 16u * 1024u * 1024u;

    static std::string encode(const PrefsValues& values);
    // On failure `out` is left empty and `why` says what is wrong, for the log.
    static bool decode(std::string_view text, PrefsValues& out, std::string& why);

    // Whether a text can be written to the file and read back unchanged (strict UTF-8).
    static bool storable_text(std::string_view text);
    // The text cut to `max_bytes`, with bytes that are not UTF-8 shown as \xNN: reasons quote the
    // damaged file, and the log must stay readable.
    static std::string printable(std::string_view text, std::size_t max_bytes = 200);
};

}  // namespace qv
