/*
 * Checks frame time percentiles, the summary text built from them, and the parsing of resident
 * memory. Times go in through add() as seconds, while the summary prints milliseconds.
 */
#include "apps/window/frame_stats.h"

#include <gtest/gtest.h>

namespace qv::window {
namespace {

TEST(FrameStats, PercentilesByNearestRank) {
    FrameStats s;
    EXPECT_EQ(s.percentile(50), 0);
    // 1..100 ms, added out of order.
    for (int i = 100; i >= 1; --i) s.add(i / 1000.0);
    struct Case {
        double p, ms;
    };
    // A nearest rank is a stored sample, not a blend of two: with 100 samples p99.5 falls at rank
    // 99.5 and takes the 100th. p0 and p150 are held at the first and last.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{50, 50}, Case{90, 90}, Case{99, 99},
                         Case{99.5, 100}, Case{100, 100}, Case{150, 100}})
        EXPECT_DOUBLE_EQ(s.percentile(c.p), c.ms / 1000.0) << "p" << c.p;
    EXPECT_NE(s.summary().find("median 50.00 ms"), std::string::npos) << s.summary();
    EXPECT_NE(s.summary().find("p95 95.00 ms"), std::string::npos) << s.summary();
    EXPECT_NE(s.summary().find("p99 99.00 ms"), std::string::npos) << s.summary();
}

TEST(FrameStats, OneSlowFrameShowsOnlyInTheTail) {
    FrameStats s;
    for (int i = 0; i < 199; ++i) s.add(0.005);
    s.add(0.5);
    EXPECT_DOUBLE_EQ(s.percentile(50), 0.005);
    // Rank 198 of 200 is still a fast frame; only the 200th is slow.
    EXPECT_DOUBLE_EQ(s.percentile(99), 0.005);
    EXPECT_DOUBLE_EQ(s.percentile(100), 0.5);
}

TEST(FrameStats, ReadsResidentMemoryFromTheStatusFile) {
    const auto m = FrameStats::parse_status(
        "Name:\tquorvane\nVmPeak:\t 2000000 kB\nVmHWM:\t  150000 kB\nVmRSS:\t  120000 kB\n"
        "Threads:\t18\n");
    // VmHWM is the resident peak; VmPeak counts address space and must not be taken for it.
    EXPECT_EQ(m.now_bytes, 120000u * 1024);
    EXPECT_EQ(m.peak_bytes, 150000u * 1024);
    EXPECT_EQ(FrameStats::parse_status("Name: x\n").now_bytes, 0u);
    EXPECT_GT(FrameStats::resident_memory().now_bytes, 0u);  // this test's own
}

}  // namespace
}  // namespace qv::window
