#pragma once

#include <filesystem>
#include <string>

namespace qv::window {

// Saves what the back buffer holds now as a PNG (call it after drawing, before the swap).
class Screenshot {
public:
    static bool save(const std::filesystem::path& file, int width, int height, std::string& err);
};

}  // namespace qv::window
