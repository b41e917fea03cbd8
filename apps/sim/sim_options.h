#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "apps/common/game_app.h"

namespace qv::sim {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// quorvane-sim [--content DIR] [--data-dir DIR] [--settings FILE] [--dt S] [--trace FILE]
//              [--seed N] [--fresh] SCRIPT
// quorvane-sim [options] --monkey SEED --minutes N
// quorvane-sim --list-components
// quorvane-sim --check-content [--content DIR]
struct SimOptions {
    app::AppOptions app;
    double dt = 1.0 / 60.0;
    std::optional<std::filesystem::path> trace_file;  // "-": JSON lines on the standard output
    bool fresh = false;
    bool help = false;
    std::filesystem::path script;
    // The soak player instead of a script: its seed, and the minutes of game time it plays.
    std::optional<std::uint64_t> monkey_seed;
    double monkey_minutes = 0;
    // Instead of playing: print the component types as JSON, or check the content folder.
    bool list_components = false;
    bool check_content = false;

    // Throws UsageError saying what is wrong.
    static SimOptions parse(int argc, const char* const* argv);
    static std::string usage();
};

}  // namespace qv::sim
