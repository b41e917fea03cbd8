#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::window {

// Screenshots as PNG (libpng on the desktop, zlib alone in the browser): 8-bit RGB, rows top to bottom, each row filtered with "up".
class PngWriter {
public:
    // `rgb` holds width * height * 3 bytes, the first row being the top of the picture; empty
    // when the encoder fails.
    static std::vector<std::uint8_t> encode(int width, int height, const std::uint8_t* rgb);
    // Writes through a temporary file and a rename, so a reader never sees half a picture. Only
    // a new file or a regular one is written (see check_target); no folder is made.
    static bool write(const std::filesystem::path& file, int width, int height,
                      const std::uint8_t* rgb, std::string& err);
    // Whether `file` may take a picture: nothing is there yet, in a folder that exists, or a
    // regular file is. A link, a folder, a device or any other special file is refused, as is a
    // missing folder, with the reason in `err`.
    static bool check_target(const std::filesystem::path& file, std::string& err);
};

}  // namespace qv::window
