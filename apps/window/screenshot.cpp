#include "apps/window/screenshot.h"

#include <cstdint>
#include <vector>

#include "apps/window/gl.h"
#include "apps/window/png_writer.h"

namespace qv::window {

bool Screenshot::save(const std::filesystem::path& file, int width, int height, std::string& err) {
    if (width <= 0 || height <= 0) {
        err = "the window has no size";
        return false;
    }
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    // RGBA is the format the driver hands over without converting pixel by pixel.
    std::vector<std::uint8_t> rgba(w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // OpenGL reads the bottom row first; a picture file starts at the top.
    std::vector<std::uint8_t> pixels(w * h * 3);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* src = rgba.data() + (h - 1 - y) * w * 4;
        std::uint8_t* dst = pixels.data() + y * w * 3;
        for (std::size_t x = 0; x < w; ++x) {
            dst[x * 3] = src[x * 4];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    return PngWriter::write(file, width, height, pixels.data(), err);
}

}  // namespace qv::window
