#include "apps/window/png_writer.h"

#include <csetjmp>
#include <cstdio>

#include <png.h>

namespace qv::window {

namespace {

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void no_flush(png_structp) {}

// libpng reports a fault by a long jump back to the set-up; nothing between the jump and its
// target owns memory, so the frames skipped hold no destructors.
bool encode_into(std::vector<std::uint8_t>& out, int width, int height, const std::uint8_t* rgb,
                 std::string& err) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return err = "out of memory for the PNG encoder", false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        err = "the PNG encoder failed";
        return false;
    }
    png_set_write_fn(png, &out, append, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // "Up" alone: flat interface colours and sky gradients compress to a fraction, at a fraction
    // of the time the adaptive choice of every filter takes on each row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + row * static_cast<std::size_t>(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> PngWriter::encode(int width, int height, const std::uint8_t* rgb) {
    std::vector<std::uint8_t> out;
    std::string err;
    if (width <= 0 || height <= 0 || !encode_into(out, width, height, rgb, err)) out.clear();
    return out;
}

}  // namespace qv::window
