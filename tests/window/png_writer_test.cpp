/*
 * Checks that pixels handed to the PNG writer come back unchanged through libpng, and that the
 * writer accepts or refuses a target path as it should. The encoding tests work purely in memory:
 * patterned bytes go through encode and decode_png and are compared whole. The file tests work in
 * temporary folders, where each target is prepared first, the write is tried, and then the
 * picture, the error text and what the folder holds are examined. The device check alone looks at
 * a path outside those folders, and it asks for a verdict without writing.
 */
#include "apps/window/png_writer.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"
#include "tests/window/png_reader.h"

namespace qv::window {
namespace {

struct PictureCase {
    int width, height;
};

class PngRoundTrip : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PngRoundTrip, ReadsBackEveryPixel) {
    const auto [w, h] = GetParam();
    // Three bytes a pixel in packed rows, the layout decode_png returns, so the two buffers
    // compare directly: 64 by 17 gives 3264 bytes.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
    std::uint32_t s = 99;
    // A fixed seed gives the same noise on every run, and unsigned overflow simply wraps. The byte
    // comes from bits 16 to 23 because the low bits of such a generator repeat quickly; the first
    // one is 176.
    for (auto& b : rgb) b = static_cast<std::uint8_t>((s = s * 1103515245u + 12345u) >> 16);
    std::string err;
    auto pic = testing::decode_png(PngWriter::encode(w, h, rgb.data()), err);
    ASSERT_TRUE(pic) << err;
    EXPECT_EQ(pic->width, w);
    EXPECT_EQ(pic->height, h);
    EXPECT_EQ(pic->rgb, rgb);
}

// The 3 by 2 picture has rows of 9 bytes, so row padding to a multiple of four would show up as
// shifted pixels.
INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTrip,
                         ::testing::Values(PictureCase{1, 1}, PictureCase{3, 2},
                                           PictureCase{64, 17}, PictureCase{1280, 4}),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, and each must be unique, hence 64x17.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST(PngWriter, WritesAFileAndRefusesAFolderThatIsNotThere) {
    const test_support::TempFolder dir("qv-png-writer");
    const std::vector<std::uint8_t> rgb(2 * 2 * 3, 200);
    std::string err;
    ASSERT_TRUE(PngWriter::write(dir / "a.png", 2, 2, rgb.data(), err)) << err;
    auto pic = testing::read_png(dir / "a.png", err);
    ASSERT_TRUE(pic) << err;
    EXPECT_EQ(pic->rgb, rgb);
    // The temporary name beside the target must be gone once the write has succeeded.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png.tmp"));

    EXPECT_FALSE(PngWriter::write(dir / "missing" / "b.png", 2, 2, rgb.data(), err));
    EXPECT_NE(err.find("missing"), std::string::npos) << err;
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A screenshot goes to a new file or over a regular one, and nowhere else: every other kind of
// name is refused with its reason, before anything is written, and is left exactly as it was.
TEST(PngWriter, WritesOnlyANewOrARegularFile) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& dir)> make;  // the FILE asked for
        const char* refusal;                                 // empty: written
    };
    const Case cases[] = {
        {"a new file", [](const fs::path& d) { return d / "new.png"; }, ""},
        {"an existing file",
         [](const fs::path& d) {
             // The unnamed stream closes at the end of the statement, so the old bytes are on disk
             // before the writer runs.
             std::ofstream(d / "old.png") << "old";
             return d / "old.png";
         },
         ""},
        {"a link to a file",
         [](const fs::path& d) {
             std::ofstream(d / "target") << "kept";
             fs::create_symlink(d / "target", d / "link.png");
             return d / "link.png";
         },
         "is a link"},
        {"a link to nothing",
         [](const fs::path& d) {
             // A check that follows links would find nothing here and take the name for a new
             // file.
             fs::create_symlink(d / "nothing", d / "dangling.png");
             return d / "dangling.png";
         },
         "is a link"},
        {"a folder",
         [](const fs::path& d) {
             fs::create_directory(d / "folder.png");
             return d / "folder.png";
         },
         "is a folder"},
        {"a pipe",
         [](const fs::path& d) {
             ::mkfifo((d / "pipe.png").c_str(), 0600);
             return d / "pipe.png";
         },
         "is a special file"},
        {"a missing folder", [](const fs::path& d) { return d / "missing" / "a.png"; },
         "is not there; a screenshot makes no folders"},
        {"a file as the folder",
         [](const fs::path& d) {
             std::ofstream(d / "plain") << "x";
             return d / "plain" / "a.png";
         },
         "plain is not a folder"},
    };
    const std::vector<std::uint8_t> rgb(2 * 2 * 3, 90);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so the entries counted and compared below are its own.
        const test_support::TempFolder dir("qv-png-target");
        const fs::path file = c.make(dir.path());
        std::set<std::string> before;
        // Each entry is recorded as its path and, for a regular file, its bytes. symlink_status
        // does not follow links, so a link replaced by a picture would change its entry. The pipe
        // must not be opened, since reading it would wait for a writer.
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            before.insert(e.path().string() + "=" +
                          (fs::is_regular_file(fs::symlink_status(e.path())) ? contents(e.path())
                                                                             : ""));
        std::string err;
        const bool written = PngWriter::write(file, 2, 2, rgb.data(), err);
        if (*c.refusal == '\0') {
            ASSERT_TRUE(written) << err;
            auto pic = testing::read_png(file, err);
            ASSERT_TRUE(pic) << err;
            EXPECT_EQ(pic->rgb, rgb);
            // One entry means the picture alone, whether the name was new or already held the old
            // file.
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}),
                      1)
                << "no temporary is left";
            continue;
        }
        EXPECT_FALSE(written);
        EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
        std::set<std::string> after;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            after.insert(e.path().string() + "=" +
                         (fs::is_regular_file(fs::symlink_status(e.path())) ? contents(e.path())
                                                                            : ""));
        EXPECT_EQ(after, before) << "nothing is made, replaced or written";
    }
    // A device is only looked at here: a writer that got it wrong would replace it.
    std::string err;
    EXPECT_FALSE(PngWriter::check_target("/dev/full", err));
    EXPECT_NE(err.find("/dev/full is a device"), std::string::npos) << err;
}

}  // namespace
}  // namespace qv::window
