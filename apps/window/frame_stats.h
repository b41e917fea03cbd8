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

    // The process's resident memory now and at its highest (VmRSS and VmHWM of
    // /proc/self/status); 0 where the system does not say.
    struct Memory {
        std::size_t now_bytes = 0, peak_bytes = 0;
    };
    static Memory resident_memory();
    // The same read from a status file's text.
    static Memory parse_status(const std::string& status);

private:
    std::vector<double> samples_;
};

}  // namespace qv::window
