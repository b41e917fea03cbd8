#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/window/png_reader.h"

extern char** environ;

// The real window, drawing offscreen, notices an edit of its scene file while it runs and shows
// the edited scene: the title's yellow turns cyan.
namespace qv::window {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int pixels_near(const testing::Picture& p, int x0, int y0, int x1, int y1,
                std::array<int, 3> rgb, int tol) {
    int n = 0;
    for (int y = y0; y < y1 && y < p.height; ++y)
        for (int x = x0; x < x1 && x < p.width; ++x) {
            const auto* c = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
            if (std::abs(c[0] - rgb[0]) <= tol && std::abs(c[1] - rgb[1]) <= tol &&
                std::abs(c[2] - rgb[2]) <= tol)
                ++n;
        }
    return n;
}

// Sets the colour of every Text that reads `text`.
bool recolour(json& node, const std::string& text, const json& colour) {
    bool found = false;
    if (node.is_object() && node.value("type", "") == "Text" && node.value("text", "") == text) {
        node["color"] = colour;
        found = true;
    }
    if (node.is_structured())
        for (auto& child : node) found = recolour(child, text, colour) || found;
    return found;
}

TEST(WindowReload, AnEditedSceneFileIsShownWhileTheWindowRuns) {
    const fs::path out = fs::path(QV_WINDOW_TEST_OUT) / "WindowReload";
    fs::remove_all(out);
    const fs::path content = out / "content";
    fs::create_directories(out);
    fs::copy(fs::path(QV_SOURCE_DIR) / "tests/window/content", content,
             fs::copy_options::recursive);
    const fs::path log = out / "run.log";
    const std::string cmd = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 '" +
                            std::string(QV_WINDOW_BINARY) + "' --content '" + content.string() +
                            "' --data-dir '" + (out / "data").string() +
                            "' --size 640x360 --screenshot '" + (out / "after.png").string() +
                            "@1.5' --quit-after 1.6 > '" +
                            log.string() + "' 2>&1";
    const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ),
              0);

    // Once the window says it watches the scene's files, the edit is saved the way editors
    // often do, into a new file renamed over the old.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read_text(log).find("quorvane: watching the ") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const fs::path scene = content / "scenes/Drive.json";
    json doc = json::parse(read_text(scene));
    ASSERT_TRUE(recolour(doc, "QUORVANE TEST", json::array({0, 1, 1, 1})));
    std::ofstream(scene.string() + ".new") << doc.dump(1);
    fs::rename(scene.string() + ".new", scene);

    int status = 0;
    waitpid(pid, &status, 0);
    const std::string output = read_text(log);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("quorvane: reloading Drive"), std::string::npos) << output;
    EXPECT_EQ(output.find("not reloaded"), std::string::npos) << output;

    std::string err;
    auto after = testing::read_png(out / "after.png", err);
    ASSERT_TRUE(after) << err;
    // "QUORVANE TEST" along the top bar, yellow in the file the window started with (as the
    // window's run test sees it), is cyan now.
    EXPECT_EQ(pixels_near(*after, 190, 2, 450, 38, {255, 255, 0}, 40), 0);
    EXPECT_GT(pixels_near(*after, 190, 2, 450, 38, {0, 255, 255}, 40), 200);
}

}  // namespace
}  // namespace qv::window
