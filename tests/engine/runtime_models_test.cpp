/*
 * Checks the runtime's small models (app identifier, link opening, quality levels, quitting)
 * without a scene. The fixture builds a runtime over a temporary data folder and routes its trace
 * lines into a vector, so a test calls the runtime and then reads both the returned state and what
 * was traced.
 */
#include <gtest/gtest.h>

#include "engine/scene/runtime.h"
#include "tests/engine/engine_test_support.h"
#include "engine/scene/runtime_options.h"

namespace qv {
namespace {

class RuntimeModelsTest : public ::testing::Test {
protected:
    RuntimeModelsTest() {
        rt_.trace_sink = [this](const nlohmann::json& l) { trace_.push_back(l); };
    }
    // Declared before the runtime because the runtime's initialiser reads this folder's path.
    engine_test::TempDir data_;
    std::vector<nlohmann::json> trace_;  // outlives the runtime
    Runtime rt_{{.data_dir = data_.path(),
                 .settings = {{"app", {{"package_identifier", "com.example.police"}}}}}};
};

TEST_F(RuntimeModelsTest, TheAppIdentifierComesFromTheSettings) {
    EXPECT_EQ(rt_.app_identifier(), "com.example.police");
    engine_test::TempDir data;
    // A number where text is expected is not an error: the built-in identifier is used instead.
    Runtime odd({.data_dir = data.path(), .settings = {{"app", {{"package_identifier", 5}}}}});
    EXPECT_EQ(odd.app_identifier(), "com.example.quorvane");
}

struct UrlCase {
    std::string url;
    bool opened;
    friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.url; }
};

class OpenUrlTest : public RuntimeModelsTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(OpenUrlTest, OnlyPlainWebAndStoreLinksAreOpened) {
    std::vector<std::string> handled;
    rt_.url_handler = [&](const std::string& u) { handled.push_back(u); };
    EXPECT_EQ(rt_.open_url(GetParam().url), GetParam().opened);
    // The handler is the step that would open the link, so a refused link must not reach it at
    // all.
    EXPECT_EQ(handled.size(), GetParam().opened ? 1u : 0u);
    if (GetParam().opened) {
        ASSERT_EQ(trace_.size(), 1u);
        EXPECT_EQ(trace_[0]["kind"], "url");
        EXPECT_EQ(trace_[0]["url"], GetParam().url);
    } else {
        EXPECT_TRUE(rt_.log().contains("refused to open a link"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, OpenUrlTest,
    ::testing::Values(UrlCase{"https://play.google.com/store/apps/details?id=com.example", true},
                      UrlCase{"market://details?id=com.example", true},
                      UrlCase{"http://example.com/a", true}, UrlCase{"file:///etc/passwd", false},
                      UrlCase{"https://example.com/a b", false},
                      UrlCase{"https://example.com/\";rm -rf ~", false},
                      UrlCase{"javascript:alert(1)", false}, UrlCase{"", false}));

// Setting 3 or -1 leaves level 0 in place and traces nothing, hence the single line.
TEST_F(RuntimeModelsTest, QualityLevelsOutsideTheListAreIgnored) {
    rt_.set_quality_level(0);
    rt_.set_quality_level(3);
    rt_.set_quality_level(-1);
    EXPECT_EQ(rt_.quality_level(), 0);
    ASSERT_EQ(trace_.size(), 1u);
    EXPECT_EQ(trace_[0]["name"], "Low");
}

TEST_F(RuntimeModelsTest, QuitEndsTheFramesAndIsTracedOnce) {
    rt_.run_frames(2);
    rt_.quit();
    rt_.quit();
    // Asking for five more frames after quitting adds none, so the clock stays at 2.
    rt_.run_frames(5);
    EXPECT_EQ(rt_.clock().frame(), 2);
    ASSERT_EQ(trace_.size(), 1u);
    EXPECT_EQ(trace_[0]["kind"], "quit");
}

}  // namespace
}  // namespace qv
