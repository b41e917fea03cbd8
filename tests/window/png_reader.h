#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <png.h>

namespace qv::window::testing {

// Reads back the pictures the window writes, through libpng (CRCs and filters checked), so the
// tests look at the pixels a player would see.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) *
                                3;
    }
};

inline std::optional<Picture> decode_png(const std::vector<std::uint8_t>& f, std::string& err) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, f.data(), f.size())) {
        err = image.message;
        return std::nullopt;
    }
    // The window writes 8-bit RGB; anything else would be read converted and hide a fault.
    if (image.format != PNG_FORMAT_RGB) {
        png_image_free(&image);
        err = "not 8-bit RGB";
        return std::nullopt;
    }
    Picture pic;
    pic.width = static_cast<int>(image.width);
    pic.height = static_cast<int>(image.height);
    pic.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr)) {
        err = image.message;
        return std::nullopt;
    }
    return pic;
}

inline std::optional<Picture> read_png(const std::filesystem::path& file, std::string& err) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err = "cannot read " + file.string();
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    return decode_png(bytes, err);
}

}  // namespace qv::window::testing
