/*
 * Turns collected per-frame figures into percentiles, and reads the process's CPU time and memory
 * from the system. The summary asks for each percentile in turn, and each request sorts its own
 * copy, so the samples keep their order. System readings that fail come back as zeros.
 */
#include "apps/window/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace qv::window {

double FrameStats::percentile(double p) const {
    if (samples_.empty()) return 0;
    auto sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    p = std::clamp(p, 0.0, 100.0);
    // The small slack keeps 90 of 100 samples at rank 90 whatever the rounding of p * n.
    auto rank =
        static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size()) / 100.0 - 1e-9));
    // p = 0 gives rank 0, lifted to 1 for the smallest sample. With 10 samples, p = 95 gives 9.5,
    // rounded up to rank 10, which is index 9.
    rank = std::clamp<std::size_t>(rank, 1, sorted.size());
    return sorted[rank - 1];
}

std::string FrameStats::summary() const {
    char line[200];
    std::snprintf(line, sizeof line,
                  "frames %zu  median %.2f ms  p95 %.2f ms  p99 %.2f ms  max %.2f ms", count(),
                  percentile(50) * 1e3, percentile(95) * 1e3, percentile(99) * 1e3,
                  percentile(100) * 1e3);
    return line;
}

double FrameStats::process_cpu_seconds() {
    timespec t{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

FrameStats::Memory FrameStats::parse_status(const std::string& status) {
    Memory m;
    std::istringstream in(status);
    std::string key;
    while (in >> key) {
        std::size_t kib = 0;
        if (key == "VmRSS:" && in >> kib)
            m.now_bytes = kib * 1024;
        else if (key == "VmHWM:" && in >> kib)
            m.peak_bytes = kib * 1024;
        in.ignore(1 << 20, '\n');
        // Clears a failed number or the end of the text; after the end, the next key read fails
        // and stops the loop.
        in.clear();
    }
    return m;
}

FrameStats::Memory FrameStats::resident_memory() {
    std::ifstream f("/proc/self/status");
    if (!f) return {};
    std::stringstream text;
    text << f.rdbuf();
    return parse_status(text.str());
}

}  // namespace qv::window
