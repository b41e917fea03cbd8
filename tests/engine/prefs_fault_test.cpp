/*
 * Breaks one step of a preferences flush at a time and checks what the disk, the failure count and
 * the log show for it. A first flush leaves a good file; then a fault is switched on in the
 * FaultyFileOps shared with the store, or a link is planted, and changed values are flushed. Each
 * flush is followed by wait_idle before the file is read or the fault is changed, so a fault meets
 * just the flush meant for it. A second Preferences opened on the same path then shows what really
 * reached the disk.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/prefs/preferences.h"
#include "tests/engine/prefs_test_support.h"

namespace qv {
namespace {

using prefs_test::FaultyFileOps;
using prefs_test::read_bytes;
using prefs_test::TempFolder;
using Fault = FaultyFileOps::Fault;

struct FaultCase {
    std::string name;
    Fault fault;
    // A piece of the error text that FaultyFileOps gives for this fault; it must turn up in the
    // logged line.
    std::string reason_logged;
};

class PrefsFaultTest : public ::testing::TestWithParam<FaultCase> {
  protected:
    std::filesystem::path file() const { return folder_ / "prefs.json"; }

    TempFolder folder_;
    Log log_;
    // Shared with the store under test, so that setting its fault later changes how the running
    // store's next flush goes.
    std::shared_ptr<FaultyFileOps> ops_ = std::make_shared<FaultyFileOps>();
};

TEST_P(PrefsFaultTest, AFailedFlushLeavesThePreviousFileByteIdentical) {
    Preferences prefs(file(), log_, ops_);
    prefs.set_int("Coins", 100);
    prefs.set_string("Mode", "PoliceCarMode");
    prefs.flush();
    prefs.wait_idle();
    const std::string before = read_bytes(file());
    ASSERT_FALSE(before.empty());

    ops_->fault = GetParam().fault;
    prefs.set_int("Coins", 600);
    prefs.set_string("UnlockedItems", "ObjectUnlocked1");
    prefs.flush();
    prefs.wait_idle();

    // Compared as raw bytes, so a rewrite with the same values in another layout would fail too.
    EXPECT_EQ(read_bytes(file()), before);
    EXPECT_EQ(folder_.entries(), (std::set<std::string>{"prefs.json"}))
        << "the partial temporary file must not stay behind";
    EXPECT_EQ(prefs.failed_flush_count(), 1u);
    const auto lines = log_.lines();
    // One line in all: the first, successful flush must have logged nothing.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("preferences: flush failed: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(GetParam().reason_logged), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(file().string() + " is unchanged"), std::string::npos) << lines[0];

    // Nothing written meanwhile is lost: the next flush on a healthy disk carries it.
    EXPECT_EQ(prefs.get_int("Coins"), 600);
    // No value is set again before this flush, so 600 can reach the disk only if the store still
    // holds the failed flush's changes as unwritten.
    ops_->fault = Fault::None;
    prefs.flush();
    prefs.wait_idle();
    // Opened without the faulty layer, so the values come from the file and not from the memory of
    // the first store.
    Preferences again(file(), log_);
    EXPECT_EQ(again.get_int("Coins"), 600);
    EXPECT_EQ(again.get_string("UnlockedItems"), "ObjectUnlocked1");
}

// DirSyncFails is left out because by then the new file is already in place, so the previous bytes
// are gone; it has its own test below.
INSTANTIATE_TEST_SUITE_P(Faults, PrefsFaultTest,
                         ::testing::Values(FaultCase{"ShortWrite", Fault::ShortWrite, "bytes"},
                                           FaultCase{"DiskFull", Fault::DiskFull,
                                                     "No space left on device"},
                                           FaultCase{"ReadOnlyFolder", Fault::ReadOnly,
                                                     "Read-only file system"},
                                           FaultCase{"FsyncFails", Fault::FsyncFails, "fsync"},
                                           FaultCase{"RenameFails", Fault::RenameFails, "rename"}),
                         [](const auto& info) { return info.param.name; });

TEST(PrefsFolderSyncTest, AFailedFolderSyncIsReportedAndTheFileIsWhole) {
    TempFolder folder;
    Log log;
    auto ops = std::make_shared<FaultyFileOps>();
    const auto file = folder / "prefs.json";
    Preferences prefs(file, log, ops);
    prefs.set_int("Coins", 1);
    prefs.flush();
    prefs.wait_idle();

    ops->fault = Fault::DirSyncFails;
    prefs.set_int("Coins", 2);
    prefs.flush();
    prefs.wait_idle();

    // The flush counts as failed although the reload below finds 2: the data is in place, and only
    // its survival of a crash is in doubt.
    EXPECT_EQ(prefs.failed_flush_count(), 1u);
    EXPECT_TRUE(log.contains("preferences: flush failed: fsync folder"));
    EXPECT_TRUE(log.contains("may not be durable"));
    // A log of its own, since the first one already holds the failure and could not show that the
    // reload is silent.
    Log reload_log;
    Preferences again(file, reload_log);
    EXPECT_EQ(again.get_int("Coins"), 2);
    EXPECT_TRUE(reload_log.lines().empty());
}

// A link planted at the temporary's name while the game runs must not carry the write out of
// the data folder: whether it was there before the flush or appears at the last moment, the
// file it points at is untouched and prefs.json stays a plain file of the store's own.
TEST(PrefsPlantedLinkTest, ALinkAtTheTemporaryIsNeverFollowed) {
    for (const bool last_moment : {false, true}) {
        SCOPED_TRACE(last_moment ? "planted just before the create" : "planted before the flush");
        TempFolder folder;
        // A separate folder, so that the victim does not show up in the entries counted for the
        // data folder.
        TempFolder outside;
        const auto victim = outside / "victim";
        prefs_test::write_bytes(victim, "not the game's");
        Log log;
        auto ops = std::make_shared<FaultyFileOps>();
        ops->link_target = victim;
        const auto file = folder / "prefs.json";
        Preferences prefs(file, log, ops);
        prefs.set_int("Coins", 1);
        prefs.flush();
        prefs.wait_idle();

        prefs.set_int("Coins", 2);
        if (last_moment) {
            ops->fault = Fault::LinkPlanted;
        } else {
            // The link must have the very name the writer will use for its temporary, so the name
            // is asked of PrefsWriter.
            std::filesystem::create_symlink(victim, PrefsWriter::temp_file_for(file));
        }
        prefs.flush();
        prefs.wait_idle();
        // Left on, the fault would plant the link again during the next flush.
        ops->fault = Fault::None;

        EXPECT_EQ(read_bytes(victim), "not the game's");
        // symlink_status looks at the name itself; status would follow a link and report the
        // victim as a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
        // A link already there does not stop the flush, while one that appears just before the
        // create makes that flush fail.
        EXPECT_EQ(prefs.failed_flush_count(), last_moment ? 1u : 0u);
        prefs.flush();  // the next flush goes through either way
        prefs.wait_idle();
        EXPECT_EQ(read_bytes(victim), "not the game's");
        EXPECT_EQ(folder.entries(), (std::set<std::string>{"prefs.json"}));
        Preferences again(file, log);
        EXPECT_EQ(again.get_int("Coins"), 2);
    }
}

}  // namespace
}  // namespace qv
