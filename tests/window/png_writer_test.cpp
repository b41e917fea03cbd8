/*
 * Checks the PNG writer by reading its output back through libpng and comparing it with the source
 * pixels. Encoding is tested in memory over several sizes, then writing to disk, both where it
 * succeeds and where the folder is absent.
 */
#include "apps/window/png_writer.h"

#include <filesystem>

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
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
    std::uint32_t s = 99;
    // Noise from a fixed seed: the bytes are the same on each run, and a swapped row or channel
    // would show, as it would not in a flat colour. The unsigned multiplication wraps by
    // definition.
    for (auto& b : rgb) b = static_cast<std::uint8_t>((s = s * 1103515245u + 12345u) >> 16);
    std::string err;
    auto pic = testing::decode_png(PngWriter::encode(w, h, rgb.data()), err);
    ASSERT_TRUE(pic) << err;
    EXPECT_EQ(pic->width, w);
    EXPECT_EQ(pic->height, h);
    EXPECT_EQ(pic->rgb, rgb);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTrip,
                         ::testing::Values(PictureCase{1, 1}, PictureCase{3, 2},
                                           PictureCase{64, 17}, PictureCase{1280, 4}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, hence "64x17".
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
    // No temporary file may stay beside the finished picture.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png.tmp"));

    EXPECT_FALSE(PngWriter::write(dir / "missing" / "b.png", 2, 2, rgb.data(), err));
    // The error has to name the path that failed.
    EXPECT_NE(err.find("missing"), std::string::npos) << err;
}

}  // namespace
}  // namespace qv::window
