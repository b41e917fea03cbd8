// Draws the web app's home-screen icons from the game's own badge (the "quorvane_logo" picture:
// the shield with its star) on the game's colours. Built for Node.js with the web libraries and
// run by the build: node quorvane-icons.js 192 icon-192.png 512 icon-512.png
#include <charconv>
#include <cstring>
#include <iostream>
#include <string>

#include "apps/window/icon_font.h"
#include "apps/window/png_writer.h"

int main(int argc, char** argv) {
    // The menu's sky, as in the manifest; the badge inside the middle of it, so that a launcher
    // that cuts the icon to a circle keeps it whole.
    const qv::Color background{0.12f, 0.14f, 0.2f, 1};
    for (int i = 1; i + 1 < argc; i += 2) {
        int px = 0;
        const char* end = argv[i] + std::strlen(argv[i]);
        if (std::from_chars(argv[i], end, px).ptr != end || px < 16 || px > 4096) {
            std::cerr << "quorvane-icons: not a size: " << argv[i] << "\n";
            return 2;
        }
        const auto rgb = qv::window::IconFont::render_rgb("quorvane_logo", px, 0.62f, background);
        std::string err;
        if (rgb.empty())
            err = "the badge could not be drawn (no icon font?)";
        else
            qv::window::PngWriter::write(argv[i + 1], px, px, rgb.data(), err);
        if (!err.empty()) {
            std::cerr << "quorvane-icons: " << argv[i + 1] << ": " << err << "\n";
            return 1;
        }
    }
    return 0;
}
