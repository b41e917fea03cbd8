/*
 * Covers the normal contract of Preferences: typed values, defaults, flushing and what reaches the
 * disk. Setters change memory, flush takes a snapshot for a writer thread, and wait_idle blocks
 * until that thread has nothing left to do. Most tests therefore write and flush through one
 * store, then open a second on the same path and compare. A block around the first store makes its
 * destructor finish the pending write before the second one loads. One test replaces the file
 * layer with a gated version to control when the writer may proceed.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/prefs/preferences.h"
#include "tests/engine/prefs_test_support.h"

namespace qv {
namespace {

using prefs_test::read_bytes;
using prefs_test::TempFolder;

class PrefsStoreTest : public ::testing::Test {
  protected:
    std::filesystem::path file() const { return folder_ / "prefs.json"; }

    TempFolder folder_;
    Log log_;
};

// Comparing with == would accept 0.f for -0.f, so the round trip is checked on the bytes.
bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(PrefsStoreTest, FlushedValuesComeBackExactlyInANewStore) {
    // The explicit length keeps the null after Brazil, where a plain C string would end. The
    // visible text is 6 + 1 + 8 + 1 + 2 + 4 = 22 bytes, and the 23rd is the literal's own
    // terminator, so the value also ends in a null.
    const std::string text_with_everything =
        std::string("Brazil\0\"quoted\"\n\xc3\xa9\xf0\x9f\x9a\x93", 23);
    {
        Preferences prefs(file(), log_);
        prefs.set_int("Coins", 120);
        prefs.set_int("min", INT_MIN);
        prefs.set_int("max", INT_MAX);
        // 0.1f has no exact decimal form of that length, so it survives only if enough digits are
        // written. The next three lines cover the largest, the smallest and the signed zero value.
        prefs.set_float("volume", 0.1f);
        prefs.set_float("big", FLT_MAX);
        prefs.set_float("tiny", std::numeric_limits<float>::denorm_min());
        prefs.set_float("negzero", -0.f);
        prefs.set_string("car_materials", "UKMaterial");
        prefs.set_string("empty", "");
        prefs.set_string("odd", text_with_everything);
        prefs.set_string("", "empty key");
        prefs.flush();
        prefs.wait_idle();
    }
    Preferences again(file(), log_);
    EXPECT_EQ(again.get_int("Coins"), 120);
    EXPECT_EQ(again.get_int("min"), INT_MIN);
    EXPECT_EQ(again.get_int("max"), INT_MAX);
    EXPECT_TRUE(same_bits(again.get_float("volume"), 0.1f));
    EXPECT_TRUE(same_bits(again.get_float("big"), FLT_MAX));
    EXPECT_TRUE(same_bits(again.get_float("tiny"), std::numeric_limits<float>::denorm_min()));
    EXPECT_TRUE(same_bits(again.get_float("negzero"), -0.f));
    EXPECT_EQ(again.get_string("car_materials"), "UKMaterial");
    EXPECT_TRUE(again.has_key("empty"));
    // Passing a default tells a stored empty string from an absent key, which would return
    // "default".
    EXPECT_EQ(again.get_string("empty", "default"), "");
    EXPECT_EQ(again.get_string("odd"), text_with_everything);
    EXPECT_EQ(again.get_string(""), "empty key");
    // Keys come back sorted by byte value, which puts the empty key first and the capital C of
    // Coins before the lower-case names.
    EXPECT_EQ(again.keys(),
              (std::vector<std::string>{"", "Coins", "big", "car_materials", "empty", "max", "min",
                                        "negzero", "odd", "tiny", "volume"}));
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(PrefsStoreTest, AbsentKeysAndKeysOfAnotherTypeReadAsTheDefault) {
    Preferences prefs(file(), log_);
    EXPECT_FALSE(prefs.has_key("Mode"));
    EXPECT_EQ(prefs.get_int("levelsUnlocked1", 1), 1);
    EXPECT_EQ(prefs.get_int("Coins"), 0);
    EXPECT_EQ(prefs.get_float("f"), 0.f);
    EXPECT_EQ(prefs.get_string("Mode"), "");
    EXPECT_EQ(prefs.get_string("car_materials", "CanadaMaterial"), "CanadaMaterial");

    // No conversion takes place: the text "5" is not read as the int 5, nor the int 3 below as a
    // float or a string.
    prefs.set_string("k", "5");
    EXPECT_EQ(prefs.get_int("k", -1), -1);
    EXPECT_EQ(prefs.get_float("k", 2.5f), 2.5f);
    prefs.set_int("f", 3);
    EXPECT_EQ(prefs.get_float("f", 9.f), 9.f);
    EXPECT_EQ(prefs.get_string("f", "d"), "d");
}

TEST_F(PrefsStoreTest, ASetOfAnotherTypeReplacesTheKeyAlsoOnDisk) {
    {
        Preferences prefs(file(), log_);
        // A key has one type at a time. If the old entry stayed in its section, the file would
        // hold k twice, which the loader rejects as corrupt.
        prefs.set_int("k", 7);
        prefs.set_string("k", "seven");
        prefs.set_float("g", 1.5f);
        prefs.set_int("g", 2);
        EXPECT_EQ(prefs.get_int("k", -1), -1);
        EXPECT_EQ(prefs.get_string("k"), "seven");
        EXPECT_EQ(prefs.keys(), (std::vector<std::string>{"g", "k"}));
        prefs.flush();
    }
    Preferences again(file(), log_);
    EXPECT_EQ(again.get_string("k"), "seven");
    EXPECT_EQ(again.get_int("g"), 2);
    // The default comes back because g was stored as an int last; the earlier 1.5f must not
    // reappear from the file.
    EXPECT_EQ(again.get_float("g", -1.f), -1.f);
    EXPECT_EQ(again.keys().size(), 2u);
}

TEST_F(PrefsStoreTest, OnlyFlushedWritesSurviveDroppingTheStore) {
    {
        Preferences prefs(file(), log_);
        prefs.set_int("Coins", 10);
        prefs.flush();
        prefs.wait_idle();
        prefs.set_int("Coins", 20);
        prefs.set_string("Mode", "StuntsMode");
        // Flushed but not waited for: dropping the store still writes it.
        prefs.flush();
        // These come after the last flush, whose snapshot already holds Coins = 20, so neither 30
        // nor LevelIndex may reach the file.
        prefs.set_int("Coins", 30);
        prefs.set_int("LevelIndex", 4);
    }
    Preferences again(file(), log_);
    EXPECT_EQ(again.get_int("Coins"), 20);
    EXPECT_EQ(again.get_string("Mode"), "StuntsMode");
    EXPECT_FALSE(again.has_key("LevelIndex"));
}

TEST_F(PrefsStoreTest, ANewerFlushReplacesOneStillWaitingForTheWriter) {
    // Holds the writer inside its first write until the test has handed over more snapshots.
    struct GatedOps final : FileOps {
        std::shared_ptr<FileOps> real = posix_file_ops();
        std::mutex m;
        std::condition_variable cv;
        // Both flags and the list are guarded by m, as the writer thread and the test thread use
        // them.
        bool entered = false, released = false;
        std::vector<std::string> written;

        ReadResult read_file(const std::filesystem::path& f, std::size_t max, std::string& out,
                             std::string& err) override {
            return real->read_file(f, max, out, err);
        }
        bool write_file(const std::filesystem::path& f, std::string_view data,
                        std::string& err) override {
            // Records the data, announces that the writer has arrived, then waits for the gate.
            // The wait gives up m, which lets the test lock it to open the gate. Since released
            // stays true, the second write passes straight through.
            std::unique_lock lock(m);
            written.emplace_back(data);
            entered = true;
            cv.notify_all();
            cv.wait(lock, [&] { return released; });
            lock.unlock();
            return real->write_file(f, data, err);
        }
        bool rename(const std::filesystem::path& a, const std::filesystem::path& b,
                    std::string& err) override {
            return real->rename(a, b, err);
        }
        bool sync_dir(const std::filesystem::path& d, std::string& err) override {
            return real->sync_dir(d, err);
        }
        bool exists(const std::filesystem::path& f) override { return real->exists(f); }
        bool create_dirs(const std::filesystem::path& d, std::string& err) override {
            return real->create_dirs(d, err);
        }
        bool remove_temp(const std::filesystem::path& f, std::string& err) override {
            return real->remove_temp(f, err);
        }
    };
    auto ops = std::make_shared<GatedOps>();
    Preferences prefs(file(), log_, ops);
    prefs.set_int("Coins", 1);
    prefs.flush();
    {
        std::unique_lock lock(ops->m);
        // Without this wait the later flushes could replace the first snapshot before the writer
        // picks it up, and a single write would be recorded instead of two.
        ops->cv.wait(lock, [&] { return ops->entered; });
    }
    prefs.set_int("Coins", 2);
    prefs.flush();
    prefs.set_int("Coins", 3);
    prefs.flush();
    {
        std::lock_guard lock(ops->m);
        // The gate must be opened on every path out of the test, or the writer stays blocked and
        // the store can't finish.
        ops->released = true;
    }
    ops->cv.notify_all();
    prefs.wait_idle();

    // Three flushes lead to two writes: 1 was already being written, 2 was replaced while it
    // waited, and 3 went out last. Reading the list without the lock is fine because the store is
    // idle.
    ASSERT_EQ(ops->written.size(), 2u);
    EXPECT_NE(ops->written[0].find("\"Coins\": 1"), std::string::npos);
    EXPECT_NE(ops->written[1].find("\"Coins\": 3"), std::string::npos);
    EXPECT_EQ(read_bytes(file()), ops->written[1]);
    // Every call to flush is counted, including the one whose snapshot was replaced.
    EXPECT_EQ(prefs.flush_count(), 3u);
}

TEST_F(PrefsStoreTest, FlushIsNumberedAndReportedOnTheCallingThread) {
    Preferences prefs(file(), log_);
    std::vector<std::uint64_t> seen;
    const auto caller = std::this_thread::get_id();
    // The callback runs inside flush itself, so seen needs no lock and is complete before
    // wait_idle is called.
    prefs.on_flush = [&](std::uint64_t no) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        seen.push_back(no);
    };
    // Nothing was set, yet each call still gets its own number: an unchanged store is flushed like
    // any other.
    prefs.flush();
    prefs.flush();
    prefs.flush();
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(prefs.flush_count(), 3u);
    prefs.wait_idle();
    EXPECT_EQ(prefs.failed_flush_count(), 0u);
}

TEST_F(PrefsStoreTest, ValuesTheFileCannotHoldAreRefusedAndTheOldValueKept) {
    Preferences prefs(file(), log_);
    prefs.set_float("f", 1.f);
    prefs.set_string("s", "ok");
    prefs.set_float("f", std::numeric_limits<float>::quiet_NaN());
    prefs.set_float("f", std::numeric_limits<float>::infinity());
    // Three ways of not being UTF-8: \xff can't occur at all, \xc0\xaf is a two-byte form of a
    // one-byte character, and \xed\xa0\x80 encodes half of a surrogate pair.
    prefs.set_string("s", "bad \xff byte");
    prefs.set_string("s", "overlong \xc0\xaf");
    prefs.set_string("s", "surrogate \xed\xa0\x80");
    prefs.set_int("bad key \xfe", 1);

    EXPECT_EQ(prefs.get_float("f"), 1.f);
    EXPECT_EQ(prefs.get_string("s"), "ok");
    EXPECT_EQ(prefs.keys(), (std::vector<std::string>{"f", "s"}));
    // One line for each refusal: two floats, three strings and one key make six.
    EXPECT_EQ(log_.lines().size(), 6u);
    EXPECT_TRUE(log_.contains("preferences: set_float \"f\" refused: the value is not a finite"));
    EXPECT_TRUE(
        log_.contains("preferences: set_string \"s\" refused: the text is not valid UTF-8"));
    EXPECT_TRUE(log_.contains("preferences: set_int refused: the key is not valid UTF-8"));

    // And what is stored still reaches the disk.
    prefs.flush();
    prefs.wait_idle();
    EXPECT_EQ(prefs.failed_flush_count(), 0u);
    Preferences again(file(), log_);
    EXPECT_EQ(again.get_string("s"), "ok");
}

TEST_F(PrefsStoreTest, AMissingDataFolderIsCreated) {
    // Neither user nor data exists yet, so more than one level has to be created.
    const auto nested = folder_ / "user" / "data" / "prefs.json";
    {
        Preferences prefs(nested, log_);
        prefs.set_int("Coins", 5);
        prefs.flush();
    }
    Preferences again(nested, log_);
    EXPECT_EQ(again.get_int("Coins"), 5);
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(PrefsStoreTest, StateTooLargeForTheFileIsNotWrittenAndThePreviousFileKept) {
    Preferences prefs(file(), log_);
    prefs.set_int("Coins", 1);
    prefs.flush();
    prefs.wait_idle();
    const std::string before = read_bytes(file());

    // The value alone is as long as the limit, so the quotes, the key and the other entries push
    // the encoded text over it.
    prefs.set_string("UnlockedItems", std::string(PrefsFile::kMaxBytes, 'x'));
    prefs.flush();
    prefs.wait_idle();

    // Written out, such a file would be set aside as too large at the next start, so keeping the
    // old one saves Coins = 1.
    EXPECT_EQ(read_bytes(file()), before);
    EXPECT_EQ(prefs.failed_flush_count(), 1u);
    EXPECT_TRUE(log_.contains("preferences: flush failed: the preferences take"));
}

}  // namespace
}  // namespace qv
