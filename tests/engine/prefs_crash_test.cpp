/*
 * Kills a process that keeps flushing preferences at random moments and checks that the file left
 * behind is one whole flush, not a mixture or an older one. Each round forks a child that resumes
 * from the number on disk, writes a state derived from each next number and reports through a pipe
 * those it has waited for. The parent kills and reaps the child, drains the pipe, then opens the
 * same file itself. The number n ties it together: it must match all other keys and must not fall
 * below the last confirmed or last seen value.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "engine/prefs/preferences.h"
#include "tests/engine/prefs_test_support.h"

namespace qv {
namespace {

using prefs_test::TempFolder;

constexpr int kKeys = 20;

std::string key_name(int i) {
    return "key" + std::to_string(i);
}

// Every key of flush number n carries n, in all three types, so a file mixing two flushes shows.
void set_state(Preferences& prefs, std::int32_t n) {
    // For n = 5 this stores n = 5, key3 = 5 * 31 + 3 = 158, key1 = 5.5 and key2 = "state-5..". The
    // float stays exact while n is below 2^23, far more flushes than a run makes.
    prefs.set_int("n", n);
    for (int i = 0; i < kKeys; ++i) {
        switch (i % 3) {
            case 0:
                prefs.set_int(key_name(i), n * 31 + i);
                break;
            case 1:
                prefs.set_float(key_name(i), static_cast<float>(n) + 0.5f);
                break;
            default:
                prefs.set_string(key_name(i), "state-" + std::to_string(n) + std::string(i, '.'));
                break;
        }
    }
}

// Empty when the store holds exactly the state that set_state(n) wrote.
std::string state_mismatch(const Preferences& prefs, std::int32_t n) {
    // The extra one is the key "n", so 21 keys are expected. The count catches leftovers that the
    // loop below would not look at.
    if (prefs.keys().size() != kKeys + 1)
        return "has " + std::to_string(prefs.keys().size()) + " keys";
    for (int i = 0; i < kKeys; ++i) {
        const auto k = key_name(i);
        bool same = true;
        switch (i % 3) {
            case 0:
                // The default -1 can't equal an expected value for n >= 0, so a missing key or one
                // of another type counts as a mismatch.
                same = prefs.get_int(k, -1) == n * 31 + i;
                break;
            case 1:
                same = prefs.get_float(k, -1.f) == static_cast<float>(n) + 0.5f;
                break;
            default:
                same = prefs.get_string(k) == "state-" + std::to_string(n) + std::string(i, '.');
                break;
        }
        if (!same) return k + " is not from flush " + std::to_string(n);
    }
    return {};
}

// The child: carries on from the state on disk, flushing forever; every few flushes it waits for
// the write and reports the number that is now certainly on disk.
[[noreturn]] void run_child(const std::filesystem::path& file, int report_fd) {
    Log log;
    Preferences prefs(file, log);
    // Going on from the stored number keeps n rising from one child to the next, which the
    // parent's comparison with last_seen relies on.
    std::int32_t n = prefs.get_int("n", 0);
    for (;;) {
        ++n;
        set_state(prefs, n);
        prefs.flush();
        // Flushes between the reports are not waited for, so a kill can also land while newer
        // states are queued behind a write.
        if (n % 4 == 0) {
            prefs.wait_idle();
            // _exit skips the exit handlers and buffered output inherited from the test process.
            // The codes 3 and 4 tell the two failures apart in the parent's status.
            if (prefs.failed_flush_count() != 0) ::_exit(3);
            if (::write(report_fd, &n, sizeof n) != sizeof n) ::_exit(4);
        }
    }
}

TEST(PrefsCrashTest, AKilledWriterAlwaysLeavesOneCompletedFlush) {
    TempFolder folder;
    const auto file = folder / "prefs.json";
    // The fixed seed repeats the same delays on every run, though where the child is when the
    // signal lands still varies.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delay_us(0, 12000);
    std::int32_t last_seen = 0;

    for (int kill_no = 0; kill_no < 200; ++kill_no) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // No store is alive here, so the test process has a single thread and fork() is safe.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // run_child does not return, so the child can't run on into the parent's checks or
            // destroy the shared TempFolder.
            run_child(file, fds[1]);
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Reaping the child first guarantees that nobody is still writing when the file is opened
        // below.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the child stopped by itself with " << status << " after kill " << kill_no;

        // The parent has closed its write end and the child is dead, so read returns 0 once the
        // buffered numbers are used up. The last one read is the newest confirmed flush.
        std::int32_t confirmed = 0, reported;
        while (::read(fds[0], &reported, sizeof reported) == sizeof reported) confirmed = reported;
        ::close(fds[0]);

        Log log;
        Preferences prefs(file, log);
        // Other lines are allowed, since a kill before the rename may leave a temporary file whose
        // removal is logged.
        for (const auto& line : log.lines()) {
            ASSERT_EQ(line.find("unreadable"), std::string::npos)
                << line << " after kill " << kill_no;
        }
        // Having no number is acceptable only while no flush has been seen or confirmed, as when
        // the kill came before the first rename.
        if (!prefs.has_key("n")) {
            ASSERT_EQ(last_seen, 0) << "the file vanished after kill " << kill_no;
            ASSERT_EQ(confirmed, 0);
            continue;
        }
        const std::int32_t n = prefs.get_int("n");
        ASSERT_EQ(state_mismatch(prefs, n), "") << "after kill " << kill_no;
        // n may be larger than confirmed, because flushes after the last report can finish too.
        ASSERT_GE(n, confirmed) << "a flush the child had waited for is lost";
        ASSERT_GE(n, last_seen) << "the file went back to an older flush";
        last_seen = n;
    }
    // Without this the test would pass even if every child died before writing anything.
    EXPECT_GT(last_seen, 0) << "no flush ever completed; the kill moments are too early";
    const auto entries = folder.entries();
    EXPECT_EQ(entries.count("prefs.json.corrupt-1"), 0u);
}

}  // namespace
}  // namespace qv
