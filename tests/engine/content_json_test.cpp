#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/json_reader.h"
#include "engine/scene/content_json.h"
#include "engine/scene/scene_loader.h"

namespace qv {
namespace {

using json = nlohmann::json;

constexpr int kDepth = 8;

// The same document down to the kind of each number: a count read as unsigned and one read as
// signed print alike, and == takes them for equal.
bool same(const json& a, const json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
            if (ia.key() != ib.key() || !same(*ia, *ib)) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

// What the general reader makes of the text: the document, or its error message.
std::string general(std::string_view text, json& out) {
    try {
        out = parse_json_text(text, "t", {.max_depth = kDepth, .hand_edited = true});
        return "";
    } catch (const JsonReadError& e) {
        return e.what();
    }
}

// The quick reader either gives up or gives exactly what the general reader gives; the texts it
// must read itself are those the content is made of.
TEST(ContentJson, ReadsAsTheGeneralReaderOrLeavesTheTextToIt) {
    struct Case {
        const char* text;
        bool quick;  // the quick reader must take it
    };
    const Case cases[] = {
        {R"({"name": "Car", "position": [0, -0.5, 1e3], "active": true, "tag": null})", true},
        {R"([0, -0, 7, -7, 123456789012345678, -123456789012345678, 0.1, 2.5E-3, 1e+2])", true},
        {"[1234567890123456789, 18446744073709551616, -9223372036854775809, 1e999, 1e-400]",
         false},
        {R"({"b": 1, "a": 2, "b": 3})", false},  // a key given twice: the general reader names it
        {R"(["tab\t", "quote\"", "slash\/", "back\\", "\b\f\n\r", "caf\u00e9"])", false},
        {"[\"tab\\t\", \"quote\\\"\", \"\\b\\f\\n\\r\", \"\xc3\xa9\xe2\x82\xac\xf0\x9f\x9a\x93\"]",
         true},
        {"[1, 2,] ", true},
        {"{\"a\": [1, {\"b\": 2,},], }", true},
        {"[1, // a line\r\n 2 /* a block, ] */ , /* before the end */ ]", true},
        {"[1, // a lone return\r 2]", false},
        {"\xef\xbb\xbf[1]", false},
        // faults, which the quick reader leaves to the general one to name
        {"", false},
        {"[1, 2", false},
        {"[1,, 2]", false},
        {"[,]", false},
        {"{\"a\": 1,]", false},
        {"{\"a\" 1}", false},
        {"{a: 1}", false},
        {"[01]", false},
        {"[1.]", false},
        {"[.5]", false},
        {"[-]", false},
        {"[1e]", false},
        {"[tru]", false},
        {"[nul, 1]", false},
        {"[\"open]", false},
        {"[\"a\nb\"]", false},
        {"[\"\\x\"]", false},
        {"[\"\xc0\xaf\"]", false},          // overlong
        {"[\"\xed\xa0\x80\"]", false},      // a surrogate
        {"[\"\xf4\x90\x80\x80\"]", false},  // past U+10FFFF
        {"[\"\xe2\x82\"]", false},          // cut short
        {"[1] 2", false},
        {"[1] /", false},
        {"[1] /* open", false},
        {"[[[[[[[[1]]]]]]]]", true},
        {"[[[[[[[[[1]]]]]]]]]", false},  // deeper than the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        json expected;
        const std::string error = general(c.text, expected);
        const auto quick = parse_content_json(c.text, kDepth);
        EXPECT_EQ(quick.has_value(), c.quick);
        if (quick) {
            EXPECT_EQ(error, "");
            EXPECT_TRUE(same(*quick, expected)) << quick->dump() << " vs " << expected.dump();
        }
    }
}

// Every scene and prefab of the content takes the quick way and reads as it always has.
TEST(ContentJson, EveryContentFileReadsQuicklyAndTheSame) {
    const std::filesystem::path content = std::filesystem::path(QV_SOURCE_DIR) / "content";
    int files = 0;
    for (const char* folder : {"scenes", "prefabs"}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(content / folder)) {
            if (e.path().extension() != ".json") continue;
            SCOPED_TRACE(e.path().string());
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            const auto quick = parse_content_json(text.str(), 4 * SceneLoader::kMaxDepth + 16);
            ASSERT_TRUE(quick.has_value());
            EXPECT_TRUE(same(*quick, read_json_file(e.path(), {.max_bytes = 32u << 20,
                                                               .max_depth = 1000,
                                                               .hand_edited = true})));
            ++files;
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace qv
