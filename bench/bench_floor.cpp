// The floor of a frame: what the window's own set-up costs the rasteriser for the plainest
// frames (a clear; a flat quad over the whole picture; a textured one, its texture drawn the
// same frame as the world's picture is before it is scaled up; N lit triangles over the whole
// picture), and a level frame of the game against the floor at its own triangle count and size.
//
// The level frame is the window's: the real game (build/.../quorvane) plays the stunt level's
// screenshot script with a fixed step and reports its frames (--frame-report); the CPU time of
// the whole process per frame, median, is held against the floor's. Mesa's software rasteriser
// runs on one thread (LP_NUM_THREADS=1 unless the caller sets it), so the CPU time is the
// rasteriser's work rather than its threads' overhead. Times are CPU seconds of the process.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/window/gl.h"
#include "apps/window/gl_window.h"
#include "apps/window/shaders.h"

namespace {

using namespace qv::window;

// Before Mesa is loaded, by this binary or the window it starts.
const bool kOneRasteriserThread = [] { return setenv("LP_NUM_THREADS", "1", 0) == 0; }();

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const char* const kFlatVertex = R"(
layout(location = 0) in vec2 a_pos;
out vec2 v_uv;
void main() {
    v_uv = a_pos * 0.5 + 0.5;
    gl_Position = vec4(a_pos, 0.5, 1.0);
}
)";
const char* const kFlatFragment = R"(
uniform vec4 u_color;
out vec4 frag;
void main() { frag = u_color; }
)";
const char* const kTexturedFragment = R"(
uniform sampler2D u_picture;
in vec2 v_uv;
out vec4 frag;
void main() { frag = texture(u_picture, v_uv); }
)";
// The game's solid world has its sun and sky light worked out at the vertices.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
out vec3 v_color;
void main() {
    vec3 sun = normalize(vec3(0.3, 0.8, 0.5));
    float lit = 0.35 + 0.65 * max(dot(normalize(a_normal), sun), 0.0);
    v_color = vec3(0.55, 0.6, 0.5) * lit;
    gl_Position = vec4(a_pos, 1.0);
}
)";
const char* const kLitFragment = R"(
in vec3 v_color;
out vec4 frag;
void main() { frag = vec4(v_color, 1.0); }
)";

enum class Kind { Clear, Flat, Textured, Lit };

// One window and what each kind of frame draws into it.
class Floor {
public:
    Floor(int width, int height, int triangles = 0) : width_(width), height_(height) {
        win_ = open_gl_window("bench_floor", width, height, 0);
        if (!win_.window || !win_.gl) throw std::runtime_error("no GL window");
        SDL_GL_SetSwapInterval(0);
        GlState::get().reset();
        flat_ = ShaderProgram("floor flat", kFlatVertex, kFlatFragment);
        textured_ = ShaderProgram("floor textured", kFlatVertex, kTexturedFragment);
        lit_ = ShaderProgram("floor lit", kLitVertex, kLitFragment);
        const std::array<float, 12> quad{-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        glGenVertexArrays(1, &quad_vao_);
        glBindVertexArray(quad_vao_);
        glGenBuffers(1, &quad_vbo_);
        glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        if (triangles > 0) build_grid(triangles);
        // The picture a textured pass reads, drawn into each frame before it is read.
        glGenTextures(1, &picture_);
        glBindTexture(GL_TEXTURE_2D, picture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenFramebuffers(1, &picture_fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, picture_fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture_, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~Floor() {
        if (win_.gl) SDL_GL_DeleteContext(win_.gl);
        if (win_.window) SDL_DestroyWindow(win_.window);
        SDL_Quit();
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    int triangles() const { return grid_triangles_; }

    // One frame, swapped and finished, as the window's frame report measures one.
    void frame(Kind kind) {
        glViewport(0, 0, width_, height_);
        glDisable(GL_BLEND);
        glClearColor(0.4f, 0.6f, 0.9f, 1);
        switch (kind) {
            case Kind::Clear:
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case Kind::Flat:
                glClear(GL_DEPTH_BUFFER_BIT);
                glDisable(GL_DEPTH_TEST);
                flat_.use();
                glUniform4f(flat_.uniform("u_color"), 0.2f, 0.3f, 0.25f, 1);
                draw_quad();
                break;
            case Kind::Textured:
                glBindFramebuffer(GL_FRAMEBUFFER, picture_fbo_);
                glClear(GL_COLOR_BUFFER_BIT);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glClear(GL_DEPTH_BUFFER_BIT);
                glDisable(GL_DEPTH_TEST);
                textured_.use();
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, picture_);
                glUniform1i(textured_.uniform("u_picture"), 0);
                draw_quad();
                break;
            case Kind::Lit:
                glClear(GL_DEPTH_BUFFER_BIT);
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(GL_LESS);
                glEnable(GL_CULL_FACE);
                lit_.use();
                glBindVertexArray(grid_vao_);
                glDrawElements(GL_TRIANGLES, grid_triangles_ * 3, GL_UNSIGNED_INT, nullptr);
                glDisable(GL_CULL_FACE);
                break;
        }
        SDL_GL_SwapWindow(win_.window);
        glFinish();
    }

private:
    void draw_quad() {
        glBindVertexArray(quad_vao_);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    // `triangles` triangles tiling the whole picture once, in cells of two, their normals
    // tilted from cell to cell so the light varies.
    void build_grid(int triangles) {
        const int cells = std::max(1, triangles / 2);
        const double aspect = static_cast<double>(width_) / height_;
        const int cols = std::max(1, static_cast<int>(std::lround(std::sqrt(cells * aspect))));
        const int rows = std::max(1, cells / cols);
        std::vector<float> v;
        std::vector<unsigned> idx;
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c) {
                const float x = -1 + 2.f * c / cols, y = -1 + 2.f * r / rows;
                v.insert(v.end(), {x, y, 0.5f, std::sin(c * 0.7f) * 0.5f,
                                   1.f, std::cos(r * 0.9f) * 0.5f});
            }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const unsigned a = r * (cols + 1) + c, b = a + 1, d = a + cols + 1, e = d + 1;
                idx.insert(idx.end(), {a, b, e, a, e, d});
            }
        grid_triangles_ = static_cast<int>(idx.size() / 3);
        glGenVertexArrays(1, &grid_vao_);
        glBindVertexArray(grid_vao_);
        GLuint vbo = 0, ebo = 0;
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)),
                     v.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &ebo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(idx.size() * sizeof(unsigned)), idx.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                              reinterpret_cast<void*>(3 * sizeof(float)));
    }

    int width_, height_;
    GlWindow win_;
    ShaderProgram flat_, textured_, lit_;
    GLuint quad_vao_ = 0, quad_vbo_ = 0, grid_vao_ = 0;
    GLuint picture_ = 0, picture_fbo_ = 0;
    int grid_triangles_ = 0;
};

// The median CPU time of `frames` frames of one kind, after a few to warm the driver.
double floor_frame_seconds(Floor& f, Kind kind, int frames = 60) {
    for (int i = 0; i < 5; ++i) f.frame(kind);
    std::vector<double> t;
    for (int i = 0; i < frames; ++i) {
        const double from = process_cpu_seconds();
        f.frame(kind);
        t.push_back(process_cpu_seconds() - from);
    }
    std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
    return t[t.size() / 2];
}

void BM_Floor(benchmark::State& state, Kind kind) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int n = state.range(2) > 0 ? static_cast<int>(state.range(2)) : 0;
    try {
        Floor f(w, h, n);
        for (int i = 0; i < 5; ++i) f.frame(kind);
        for (auto _ : state) f.frame(kind);
        if (kind == Kind::Lit) state.counters["triangles"] = f.triangles();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void sizes(benchmark::internal::Benchmark* b, long triangles) {
    b->Args({1280, 720, triangles})->Args({2340, 1080, triangles});
    b->ArgNames({"w", "h", "triangles"})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}
BENCHMARK_CAPTURE(BM_Floor, clear, Kind::Clear)->Apply([](auto* b) { sizes(b, 0); });
BENCHMARK_CAPTURE(BM_Floor, flat, Kind::Flat)->Apply([](auto* b) { sizes(b, 0); });
BENCHMARK_CAPTURE(BM_Floor, textured, Kind::Textured)->Apply([](auto* b) { sizes(b, 0); });
BENCHMARK_CAPTURE(BM_Floor, lit, Kind::Lit)->Apply([](auto* b) { sizes(b, 12000); });

// What the window reports of a level run, and the floor at its triangle count and size.
void BM_LevelOverFloor(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::string data = "/tmp/qv-bench-floor-" + std::to_string(getpid());
    const std::string command =
        std::string("rm -rf ") + data + " && '" QV_WINDOW_BINARY "' --content '" QV_SOURCE_DIR
        "/content' --data-dir " + data + " --script '" QV_SOURCE_DIR
        "/docs/screenshots/stunt_driving.qvs' --fixed-dt 0.0166667 --quit-after 36 "
        "--report-from 31 --frame-report --size " + std::to_string(w) + "x" + std::to_string(h) +
        " 2>/dev/null; rm -rf " + data;
    for (auto _ : state) {
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            std::array<char, 512> line{};
            while (fgets(line.data(), line.size(), p)) out += line.data();
            pclose(p);
        }
        std::smatch cpu, per_frame;
        if (!std::regex_search(out, cpu,
                               std::regex(R"(cpu of the whole process frames \d+\s+median ([\d.]+) ms)")) ||
            !std::regex_search(out, per_frame,
                               std::regex(R"(per frame \(median\): (\d+) draw calls, (\d+) vertices)"))) {
            state.SkipWithError("the window's frame report was not read");
            return;
        }
        const double level = std::stod(cpu[1]) * 1e-3;
        const int vertices = std::stoi(per_frame[2]);
        try {
            // The game's vertices are those of indexed triangles, three each.
            Floor f(w, h, vertices / 3);
            const double floor = floor_frame_seconds(f, Kind::Lit);
            state.SetIterationTime(level);
            state.counters["level_ms"] = level * 1e3;
            state.counters["floor_ms"] = floor * 1e3;
            state.counters["x_floor"] = level / floor;
            state.counters["vertices"] = vertices;
            state.counters["draws"] = std::stoi(per_frame[1]);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
}
BENCHMARK(BM_LevelOverFloor)
    ->Args({1280, 720})
    ->Args({2340, 1080})
    ->ArgNames({"w", "h"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
