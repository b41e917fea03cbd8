#pragma once

#include <string>
#include <vector>

namespace qv::window {

// Frame times of a run, for --frame-report: how long each frame took from one start to the next.
class FrameStats {
public:
    void add(double seconds) { samples_.push_back(seconds); }
    std::size_t count() const { return samples_.size(); }
    // The p-th percentile (0..100) by the nearest-rank method; 0 when there are no samples.
    double percentile(double p) const;
    // "frames 1234  median 4.82 ms  p90 5.90 ms  p99 8.12 ms  max 15.3 ms"
    std::string summary() const;

private:
    std::vector<double> samples_;
};

}  // namespace qv::window
