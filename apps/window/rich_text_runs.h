#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace qv::window {

// A RichText's markup split into runs of one look, line by line: <b>..</b> bold,
// <color=#RRGGBB[AA]> or <color=name>..</color> tinted (nested tags stack), <i> and <size=N>
// accepted and ignored. A tag it does not know, or one left unclosed at the end, stays as text
// as it was written.
struct TextRun {
    std::string text;
    Color color;
    bool bold = false;
};

class RichTextRuns {
public:
    static std::vector<std::vector<TextRun>> parse(const std::string& markup, const Color& base);
    // The text with its known tags taken out.
    static std::string plain(const std::string& markup);
};

}  // namespace qv::window
