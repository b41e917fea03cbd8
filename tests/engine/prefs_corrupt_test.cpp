/*
 * Opens Preferences on damaged, oversized or half-replaced files and checks what is loaded, what
 * is logged and which files remain. The parameterized suite feeds each damaged byte string through
 * one path: write the file, open a store, find it empty, then flush and reload. The PrefsStartTest
 * cases cover single situations, such as a rename that fails or a temporary file left behind. All
 * share the pattern of a folder and a log made fresh for the test, with the folder prepared before
 * the store is constructed, because loading happens in the constructor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/prefs/preferences.h"
#include "tests/engine/prefs_test_support.h"

namespace qv {
namespace {

using prefs_test::FaultyFileOps;
using prefs_test::read_bytes;
using prefs_test::TempFolder;
using prefs_test::write_bytes;

struct CorruptCase {
    std::string name;
    std::string bytes;
};

// Encoded by the same code the store uses, with int, float and string values present, so the
// truncated and trailing cases start from a real file and not from a hand-made imitation of one.
std::string valid_file() {
    PrefsValues values{{"Coins", 250},
                       {"LevelIndex", 3},
                       {"volume", 0.5f},
                       {"Mode", std::string("PoliceCarMode")},
                       {"UnlockedItems", std::string("ObjectUnlocked3,ObjectUnlocked")}};
    return PrefsFile::encode(values);
}

// The name of each case becomes part of a GoogleTest name, so it must be unique and hold letters,
// digits and underscores alone.
std::vector<CorruptCase> corrupt_cases() {
    // Number cases sit just past a limit: 2147483648 is INT32_MAX + 1, 1e39 fits a double but not
    // a float, and 1e999 fits neither. Cases with bytes such as \xff use ordinary literals because
    // raw strings don't process escapes. BinaryGarbage passes its length, 7, since a plain C
    // string would end at its first null byte. DeepNesting would exhaust the stack of a parser
    // that recurses once per bracket without a limit.
    std::vector<CorruptCase> cases = {
        {"ZeroBytes", ""},
        {"OnlyWhiteSpace", " \n\t\n"},
        {"EmptyObject", "{}"},
        {"NoFormat", R"({"int":{"Coins":5}})"},
        {"FormatAsText", R"({"format":"1","int":{}})"},
        {"FutureFormat", R"({"format":2,"int":{}})"},
        {"TopLevelList", R"([1,2,3])"},
        {"TopLevelNumber", "42"},
        {"IntAsText", R"({"format":1,"int":{"Coins":"500"}})"},
        {"IntAsFraction", R"({"format":1,"int":{"Coins":1.5}})"},
        {"TextAsNumber", R"({"format":1,"string":{"Mode":5}})"},
        {"FloatAsBool", R"({"format":1,"float":{"volume":true}})"},
        {"NullValue", R"({"format":1,"int":{"Coins":null}})"},
        {"SectionAsList", R"({"format":1,"int":[1,2]})"},
        {"NestedObject", R"({"format":1,"int":{"Coins":{"a":1}}})"},
        {"KeyInTwoSections", R"({"format":1,"int":{"k":1},"string":{"k":"x"}})"},
        {"KeyTwice", R"({"format":1,"int":{"k":1,"k":2}})"},
        {"SectionTwice", R"({"format":1,"int":{},"int":{}})"},
        {"UnknownMember", R"({"format":1,"int":{},"extra":{}})"},
        {"IntAboveInt32", R"({"format":1,"int":{"Coins":2147483648}})"},
        {"IntBelowInt32", R"({"format":1,"int":{"Coins":-2147483649}})"},
        {"IntHuge", R"({"format":1,"int":{"Coins":99999999999999999999999}})"},
        {"FloatAboveFloatRange", R"({"format":1,"float":{"v":1e39}})"},
        {"NumberOverflow", R"({"format":1,"float":{"v":1e999}})"},
        {"NonUtf8Text", "{\"format\":1,\"string\":{\"Mode\":\"Police\xff\xfe\"}}"},
        {"OverlongUtf8Key", "{\"format\":1,\"int\":{\"\xc0\xaf\":1}}"},
        {"TrailingGarbage", valid_file() + "}"},
        {"BinaryGarbage", std::string("\x00\x01\x02\xff\x7f{\x00", 7)},
        {"DeepNesting", std::string(100000, '[') + std::string(100000, ']')},
    };
    const std::string valid = valid_file();
    // The cuts must differ from one another, since the number goes into the case name. The last
    // one drops just three bytes, so it relies on the encoded text still needing something within
    // them.
    for (std::size_t cut :
         {std::size_t{1}, std::size_t{12}, valid.size() / 3, valid.size() / 2, valid.size() - 3}) {
        cases.push_back({"TruncatedAt" + std::to_string(cut), valid.substr(0, cut)});
    }
    return cases;
}

class PrefsCorruptFileTest : public ::testing::TestWithParam<CorruptCase> {
  protected:
    std::filesystem::path file() const { return folder_ / "prefs.json"; }

    TempFolder folder_;
    Log log_;
};

// The first store must be gone before the second opens the same path, hence the inner block.
TEST_P(PrefsCorruptFileTest, StartsFromDefaultsAndSetsTheFileAside) {
    const std::string bytes = GetParam().bytes;
    write_bytes(file(), bytes);
    {
        Preferences prefs(file(), log_);
        EXPECT_TRUE(prefs.keys().empty());
        // Many of the damaged files contain a Coins entry, so getting the default 7 back shows
        // that no part of a rejected file is kept.
        EXPECT_EQ(prefs.get_int("Coins", 7), 7);
        // An exact match on the folder also proves the file was renamed and not copied: prefs.json
        // itself is gone until the next flush.
        EXPECT_EQ(folder_.entries(), (std::set<std::string>{"prefs.json.corrupt-1"}));
        EXPECT_EQ(read_bytes(folder_ / "prefs.json.corrupt-1"), bytes);

        const auto lines = log_.lines();
        ASSERT_EQ(lines.size(), 1u);
        // Calling rfind with position 0 can match at the very start alone, which makes it a prefix
        // test.
        EXPECT_EQ(lines[0].rfind("preferences: " + file().string() + " is unreadable (", 0), 0u)
            << lines[0];
        EXPECT_NE(lines[0].find("); moved aside to " + file().string() +
                                ".corrupt-1, starting from defaults"),
                  std::string::npos)
            << lines[0];
        // The reason in the message may come from the damaged text, and cases such as NonUtf8Text
        // contain bytes that are not UTF-8.
        EXPECT_TRUE(PrefsFile::storable_text(lines[0])) << "the log line must stay UTF-8";

        // The game goes on and its next flush writes a sound file.
        prefs.set_int("Coins", 9);
        prefs.flush();
    }
    // Dropping the first store finished its queued flush, so no wait_idle is needed before this
    // load.
    Preferences again(file(), log_);
    EXPECT_EQ(again.get_int("Coins"), 9);
    EXPECT_EQ(read_bytes(folder_ / "prefs.json.corrupt-1"), bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, PrefsCorruptFileTest, ::testing::ValuesIn(corrupt_cases()),
                         [](const auto& info) { return info.param.name; });

class PrefsStartTest : public ::testing::Test {
  protected:
    std::filesystem::path file() const { return folder_ / "prefs.json"; }

    TempFolder folder_;
    Log log_;
};

TEST_F(PrefsStartTest, AValidFileWrittenByHandLoads) {
    write_bytes(file(),
                R"({"format":1,"int":{"Coins":-5,"LevelIndex":2},"float":{"v":2,"w":-0.25},)"
                R"("string":{"Mode":"StuntsMode"}})");
    Preferences prefs(file(), log_);
    EXPECT_EQ(prefs.get_int("Coins"), -5);
    EXPECT_EQ(prefs.get_int("LevelIndex"), 2);
    // The section decides the type, not the spelling: 2 has no decimal point but still loads as a
    // float.
    EXPECT_EQ(prefs.get_float("v"), 2.f);
    EXPECT_EQ(prefs.get_float("w"), -0.25f);
    EXPECT_EQ(prefs.get_string("Mode"), "StuntsMode");
    EXPECT_TRUE(log_.lines().empty());
}

// One byte over the limit is enough. Spaces would be rejected by the parser as well, so the reason
// in the log is what shows that the size check came first.
TEST_F(PrefsStartTest, AFileOverTheSizeLimitIsSetAsideUnread) {
    write_bytes(file(), std::string(PrefsFile::kMaxBytes + 1, ' '));
    Preferences prefs(file(), log_);
    EXPECT_TRUE(prefs.keys().empty());
    EXPECT_TRUE(log_.contains("is unreadable (larger than 16777216 bytes); moved aside to"));
    EXPECT_EQ(std::filesystem::file_size(folder_ / "prefs.json.corrupt-1"),
              PrefsFile::kMaxBytes + 1);
}

// With suffixes 1 and 2 taken, the new file must get 3.
TEST_F(PrefsStartTest, EarlierSetAsideFilesAreNeverOverwritten) {
    write_bytes(folder_ / "prefs.json.corrupt-1", "first");
    write_bytes(folder_ / "prefs.json.corrupt-2", "second");
    write_bytes(file(), "third");
    Preferences prefs(file(), log_);
    EXPECT_EQ(read_bytes(folder_ / "prefs.json.corrupt-1"), "first");
    EXPECT_EQ(read_bytes(folder_ / "prefs.json.corrupt-2"), "second");
    EXPECT_EQ(read_bytes(folder_ / "prefs.json.corrupt-3"), "third");
    EXPECT_TRUE(log_.contains("moved aside to " + file().string() + ".corrupt-3"));
}

TEST_F(PrefsStartTest, AnUnreadableFileThatCannotBeMovedAsideIsNeverWrittenOver) {
    write_bytes(file(), "{\"format\":1,\"int\":{\"Coins\":");
    // The test keeps its own pointer to the file layer so that it can change the fault after the
    // store has been built with it.
    auto ops = std::make_shared<FaultyFileOps>();
    ops->fault = FaultyFileOps::Fault::RenameFails;
    Preferences prefs(file(), log_, ops);
    EXPECT_TRUE(prefs.keys().empty());
    EXPECT_TRUE(log_.contains("could not be moved aside"));

    // Even once the disk behaves again, this run must not replace the player's only copy.
    ops->fault = FaultyFileOps::Fault::None;
    prefs.set_int("Coins", 1);
    prefs.flush();
    // The write happens on another thread, so the file and the failure count mean nothing until
    // the store is idle.
    prefs.wait_idle();
    EXPECT_EQ(read_bytes(file()), "{\"format\":1,\"int\":{\"Coins\":");
    // The flush is refused although the disk works again: the failed move at startup blocks
    // writing for the whole life of this store.
    EXPECT_EQ(prefs.failed_flush_count(), 1u);
    EXPECT_TRUE(log_.contains("preferences: flush failed: "));
    EXPECT_EQ(folder_.entries(), (std::set<std::string>{"prefs.json"}));
}

TEST_F(PrefsStartTest, AStaleTemporaryFileIsRemovedAndTheLastFlushLoads) {
    {
        // This store has to end before the temporary file is planted, so that its own flush can't
        // replace or rename that file.
        Preferences prefs(file(), log_);
        prefs.set_int("Coins", 40);
        prefs.flush();
    }
    // What a flush killed between writing and renaming leaves behind.
    write_bytes(folder_ / "prefs.json.tmp", "{\"format\":1,\"int\":{\"Coins\":9");
    Preferences prefs(file(), log_);
    EXPECT_EQ(prefs.get_int("Coins"), 40);
    EXPECT_EQ(folder_.entries(), (std::set<std::string>{"prefs.json"}));
    EXPECT_TRUE(log_.contains("preferences: removed " + file().string() +
                              ".tmp, left over from an interrupted flush"));
}

TEST_F(PrefsStartTest, AStaleTemporaryFileWithoutAStoreFileStartsFromDefaults) {
    // The content is complete and well formed, yet it is not adopted: a temporary file is removed
    // whatever it holds. The empty folder also shows that opening a store writes nothing by
    // itself.
    write_bytes(folder_ / "prefs.json.tmp", "{\"format\":1}");
    Preferences prefs(file(), log_);
    EXPECT_TRUE(prefs.keys().empty());
    EXPECT_TRUE(folder_.entries().empty());
}

}  // namespace
}  // namespace qv
