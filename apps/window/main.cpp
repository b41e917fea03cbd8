/*
 * Turns the command line into options and runs the window application with them, whose result
 * becomes the exit status. Bad options or an unusable screenshot target give 2, a request for help
 * 0.
 */
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "apps/window/png_writer.h"
#include "apps/window/window_app.h"
#include "apps/window/window_options.h"

int main(int argc, char** argv) {
    // Taken first, so that the start time handed to WindowApp also covers the parsing and checks
    // below.
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string err;
    auto options = qv::window::WindowOptionsParser::parse(args, err);
    if (!options) {
        std::cerr << "quorvane: " << err << "\n" << qv::window::WindowOptionsParser::usage();
        return 2;
    }
    if (options->help) {
        std::cout << qv::window::WindowOptionsParser::usage();
        return 0;
    }
    // A place no picture may go is refused before the window opens, not after the run.
    for (const auto& shot : options->screenshots) {
        if (!qv::window::PngWriter::check_target(shot.file, err)) {
            std::cerr << "quorvane: --screenshot: " << err << "\n";
            return 2;
        }
    }
    return qv::window::WindowApp(*options, started).run();
}
