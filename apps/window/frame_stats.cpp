#include "apps/window/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
#define QV_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ASAN_HEAP 1
#endif
#endif
#ifdef QV_ASAN_HEAP
#include <sanitizer/allocator_interface.h>
#endif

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

double FrameStats::thread_cpu_seconds() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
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

FrameStats::OwnMemory FrameStats::parse_smaps(const std::string& smaps, const Malloc& m) {
    OwnMemory out;
    out.heap_bytes = m.in_use;
    std::istringstream in(smaps);
    std::string line;
    // The mapping the lines below a header belong to: 0 a file or a named one other than the
    // heap, 1 the heap (malloc's first arena), 2 anonymous, 3 anonymous and executable.
    int kind = 0;
    std::size_t anonymous = 0, heap = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, perms, offset, device, inode, name;
        words >> first;
        if (first.empty()) continue;
        if (first.back() != ':') {
            // "start-end perms offset device inode [name]"
            words >> perms >> offset >> device >> inode >> name;
            if (name == "[heap]")
                kind = 1;
            else if (name.empty())
                kind = perms.size() > 2 && perms[2] == 'x' ? 3 : 2;
            else
                kind = 0;
            continue;
        }
        std::size_t kib = 0;
        if (first != "Anonymous:" || !(words >> kib)) continue;
        if (kind == 1) heap += kib * 1024;
        if (kind == 2) anonymous += kib * 1024;
        if (kind == 3) out.driver_code_bytes += kib * 1024;
    }
    // malloc's large blocks and the arenas beyond its first lie in anonymous mappings, and are
    // counted in the heap already.
    const std::size_t malloc_mapped = m.large_blocks + (m.arenas > heap ? m.arenas - heap : 0);
    out.mapped_bytes = anonymous > malloc_mapped ? anonymous - malloc_mapped : 0;
    return out;
}

FrameStats::OwnMemory FrameStats::own_memory() {
    std::ifstream f("/proc/self/smaps");
    if (!f) return {};
    std::stringstream text;
    text << f.rdbuf();
#ifdef QV_ASAN_HEAP
    // The address sanitizer's allocator stands in for malloc's, whose counts then read 0.
    const std::size_t in_use = __sanitizer_get_current_allocated_bytes();
    return parse_smaps(text.str(), {in_use, 0, 0});
#elif defined(__GLIBC__)
    const struct mallinfo2 mi = mallinfo2();
    return parse_smaps(text.str(), {mi.uordblks + mi.hblkhd, mi.hblkhd, mi.arena});
#else
    return {};  // malloc's figures are glibc's (the browser's heap is one block that only grows)
#endif
}

}  // namespace qv::window
