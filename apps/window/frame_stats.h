#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv::window {

// Frame times of a run, for --frame-report: how long each frame took from one start to the next
// (or any other figure per frame: the CPU time, the draw calls).
class FrameStats {
public:
    void add(double seconds) { samples_.push_back(seconds); }
    std::size_t count() const { return samples_.size(); }
    // The p-th percentile (0..100) by the nearest-rank method; 0 when there are no samples.
    double percentile(double p) const;
    // "frames 1234  median 4.82 ms  p95 5.90 ms  p99 8.12 ms  max 15.3 ms"
    std::string summary() const;

    // CPU time used so far by the whole process, every thread counted (the game's, the audio's
    // and a software rasteriser's), in seconds. Unlike the wall clock it does not grow when
    // other work shares the cores.
    static double process_cpu_seconds();
    // CPU time used so far by the calling thread alone (the main thread: the game and the
    // driver's work inside the draw calls), which other work on the machine does not stretch.
    static double thread_cpu_seconds();

    // The process's resident memory now and at its highest (VmRSS and VmHWM of
    // /proc/self/status); 0 where the system does not say.
    struct Memory {
        std::size_t now_bytes = 0, peak_bytes = 0;
    };
    static Memory resident_memory();
    // The same read from a status file's text.
    static Memory parse_status(const std::string& status);

    // What the game holds of its own, as against the GL driver's code and the files mapped in:
    // the heap in use (malloc's, its large blocks included: mallinfo2), and the resident pages
    // of the anonymous mappings that malloc does not hold (thread stacks, libraries' own
    // mmaps), less the executable ones, which are the driver's compiled shaders. A software
    // rasteriser's pictures (the window's, the world's when scaled) are on the heap too.
    struct OwnMemory {
        std::size_t heap_bytes = 0, mapped_bytes = 0, driver_code_bytes = 0;
        std::size_t total() const { return heap_bytes + mapped_bytes; }
    };
    static OwnMemory own_memory();
    // The same from /proc/self/smaps's text and malloc's figures: the bytes malloc has in use,
    // those it has mapped for its large blocks, and those its arenas hold in all.
    struct Malloc {
        std::size_t in_use = 0, large_blocks = 0, arenas = 0;
    };
    static OwnMemory parse_smaps(const std::string& smaps, const Malloc& malloc_figures);

private:
    std::vector<double> samples_;
};

}  // namespace qv::window
