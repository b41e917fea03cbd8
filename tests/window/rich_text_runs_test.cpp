#include "apps/window/rich_text_runs.h"

#include <gtest/gtest.h>

namespace qv::window {
namespace {

TEST(RichTextRuns, SplitsMarkupIntoRunsOfOneLookLineByLine) {
    const Color base{1, 1, 1, 1};
    const auto lines = RichTextRuns::parse(
        "Go <b>now</b>, <color=#FF0000>red <color=yellow>in</color></color>\n"
        "<i>x</i> < 3 <u>kept</u>",
        base);
    ASSERT_EQ(lines.size(), 2u);
    const auto& a = lines[0];
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].text, "Go ");
    EXPECT_FALSE(a[0].bold);
    EXPECT_EQ(a[1].text, "now");
    EXPECT_TRUE(a[1].bold);
    EXPECT_EQ(a[2].text, ", ");
    EXPECT_EQ(a[3].text, "red ");
    EXPECT_FLOAT_EQ(a[3].color.g, 0);
    EXPECT_EQ(a[4].text, "in");
    EXPECT_GT(a[4].color.g, 0.9f);  // nested: yellow over red
    // <i> is taken out; a lone "<" and a tag it does not know stay as written.
    ASSERT_EQ(lines[1].size(), 2u);
    EXPECT_EQ(lines[1][0].text, "x");
    EXPECT_EQ(lines[1][1].text, " < 3 <u>kept</u>");
    EXPECT_EQ(RichTextRuns::plain("<b>Coins</b>: <color=#00ff00ff>100</color>"), "Coins: 100");
    EXPECT_EQ(RichTextRuns::plain("<color=nonsense>x</color>"), "<color=nonsense>x");
}

}  // namespace
}  // namespace qv::window
