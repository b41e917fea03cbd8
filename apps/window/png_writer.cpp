// The file half of the screenshot writer, shared by every build; the encoder is the build's own
// (png_encode.cpp through libpng on the desktop, apps/web/png_encode_zlib.cpp in the browser).
#include "apps/window/png_writer.h"

#include <fstream>
#include <system_error>

namespace qv::window {

bool PngWriter::write(const std::filesystem::path& file, int width, int height,
                      const std::uint8_t* rgb, std::string& err) {
    if (width <= 0 || height <= 0) return err = "a picture has no size", false;
    const auto bytes = encode(width, height, rgb);
    if (bytes.empty()) return err = "the PNG encoder failed", false;
    const auto tmp = std::filesystem::path(file.string() + ".tmp");
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            err = "cannot write " + tmp.string();
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            err = "cannot write " + tmp.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        err = "cannot rename " + tmp.string() + " to " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace qv::window
