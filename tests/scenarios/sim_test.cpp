/*
 * Runs the simulator through run_sim on small scripts and content folders, then checks its exit
 * code, its output and the files it leaves behind. SimTest owns a temporary folder; script()
 * writes a script there, play() and play_text() build the command line around it, and
 * trace_lines() reads back the JSON trace. Fixtures derived from it feed a table of cases to one
 * test body each. The codes that recur are 0 for a run that succeeded, 1 for one whose
 * expectation, action or scene load failed, and 2 for a mistake in the script, content or command
 * line. Runs within one test share the data folder, so a later run sees what an earlier one stored
 * unless --fresh is given.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/scenarios/sim_process.h"
#include "tests/support/temp_folder.h"

namespace qv::scenario_test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const fs::path kContent = fs::path(QV_SOURCE_DIR) / "tests/scenes/engine";

class SimTest : public ::testing::Test {
protected:
    // The default name matters: the error cases search the output for "script.qvs:<line>: ". A
    // second call with the same name overwrites the first script.
    fs::path script(const std::string& text, const std::string& name = "script.qvs") {
        auto p = dir_ / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a run reads it.
        std::ofstream(p) << text;
        return p;
    }
    // Gives the path without making the folder. Tests that need files in it create it first, and
    // others check whether the run itself made it.
    fs::path data() const { return dir_ / "data"; }

    // Runs a script on the engine's test content, the data folder fresh unless told otherwise.
    SimResult play(const fs::path& script_file, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--content", kContent.string(), "--data-dir",
                                      data().string()};
        // Extra options go between the fixed ones and the script path, which stays last.
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(script_file.string());
        return run_sim(args, dir_.path());
    }
    SimResult play_text(const std::string& text, std::vector<std::string> extra = {}) {
        return play(script(text), std::move(extra));
    }

    // json::parse throws on a malformed or blank line, so a trace that is not strictly one JSON
    // value per line fails the calling test.
    std::vector<json> trace_lines(const fs::path& file) {
        std::vector<json> out;
        std::istringstream in(read_file(file));
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    }

    // GoogleTest builds a new fixture object for each test, so no test sees another's data folder,
    // scripts or traces.
    test_support::TempFolder dir_{"qv-sim"};
};

TEST_F(SimTest, AFailedExpectationMakesTheExitStatusNonZeroAndNamesItsLine) {
    SimResult r = play(kContent / "fail_engine_expectations.qvs", {"--fresh"});
    EXPECT_EQ(r.exit_code, 1) << r.all();
    // The colons on both sides keep the match exact: ":2: " is not found in ":12: " or ":20: ".
    for (int line : {2, 3, 4, 5})
        EXPECT_NE(r.out.find("fail_engine_expectations.qvs:" + std::to_string(line) + ": "),
                  std::string::npos)
            << "line " << line << " not named in:\n"
            << r.out;
    EXPECT_NE(r.out.find("the text is \"Welcome\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("4 expectations, 4 failed"), std::string::npos) << r.out;
}

TEST_F(SimTest, WithATraceFileFailuresAreTracedAndStillPrinted) {
    auto trace = dir_ / "trace.jsonl";
    SimResult r =
        play(kContent / "fail_engine_expectations.qvs", {"--fresh", "--trace", trace.string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(
        r.err.find(
            "fail_engine_expectations.qvs:2: expectation failed: expect text Title \"Goodbye\""),
        std::string::npos)
        << r.err;
    std::vector<int> failed_lines;
    for (auto& l : trace_lines(trace))
        if (l["kind"] == "expect") failed_lines.push_back(l["line"]);
    // Comparing the whole vector also fixes the order of the entries and rules out a line traced
    // twice or left out.
    EXPECT_EQ(failed_lines, (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(SimTest, APassingScriptExitsWithZero) {
    SimResult r = play(kContent / "engine_ui.qvs", {"--fresh"});
    EXPECT_EQ(r.exit_code, 0) << r.all();
    // Matches the plural wording, which a script with a single expectation would not print: that
    // summary reads "1 expectation, all held".
    EXPECT_NE(r.out.find("expectations, all held"), std::string::npos) << r.out;
}

struct ScriptErrorCase {
    std::string name;
    std::string script;
    int line;
    std::string message;
    int exit_code = 2;  // a script error; 1 for a failed expectation
    // GoogleTest finds this friend by argument-dependent lookup and prints the case's name in
    // failure reports instead of a dump of its bytes.
    friend void PrintTo(const ScriptErrorCase& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second ::testing::Test
// base beside the one SimTest already has.
class SimScriptErrorTest : public SimTest, public ::testing::WithParamInterface<ScriptErrorCase> {};

TEST_P(SimScriptErrorTest, AScriptErrorNamesItsLine) {
    SimResult r = play_text(GetParam().script);
    EXPECT_EQ(r.exit_code, GetParam().exit_code) << r.all();
    // The place and the message are looked for separately and in the combined output, so a case
    // does not depend on which stream carries them.
    std::string where = "script.qvs:" + std::to_string(GetParam().line) + ": ";
    EXPECT_NE(r.all().find(where), std::string::npos) << r.all();
    EXPECT_NE(r.all().find(GetParam().message), std::string::npos) << r.all();
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, SimScriptErrorTest,
    ::testing::Values(
        ScriptErrorCase{"UnknownAction", "wait 1\njump 3\n", 2, "unknown action 'jump'"},
        ScriptErrorCase{"TextNotUtf8", "jump \"\xff\"\n", 1, "unknown action 'jump'"},
        ScriptErrorCase{"UnknownExpectation", "expect colour Title red\n", 1,
                        "unknown action 'expect colour'"},
        ScriptErrorCase{"NumberWithAUnit", "# a comment\n\nwait 1.5s\n", 3,
                        "expected a number of seconds"},
        ScriptErrorCase{"NegativeWait", "wait -1\n", 1, "expected a number of seconds"},
        ScriptErrorCase{"OpenString", "expect text Title \"Welcome\n", 1, "not closed"},
        ScriptErrorCase{"MissingArgument", "frames 1\nexpect text Title\n", 2,
                        "usage: expect text"},
        ScriptErrorCase{"ExtraArgument", "restart now\n", 1, "usage: restart"},
        ScriptErrorCase{"BadChoice", "focus maybe\n", 1, "expected on or off"},
        ScriptErrorCase{"PrefOutOfRange", "pref int Coins 3000000000\n", 1, "32-bit"},
        ScriptErrorCase{"UnknownObject", "frames 2\ntap Nowhere\n", 2, "no object 'Nowhere'"},
        ScriptErrorCase{"AmbiguousObject", "expect active Label\n", 1,
                        "3 objects are named 'Label'"},
        ScriptErrorCase{"NotAButton", "tap Title\n", 1, "has no Button"},
        // What is on top takes the finger, as in the window: the tap fails its line.
        ScriptErrorCase{"TapUnderAShade", "call GameObject@Shade SetActive true\ntap ShowButton\n",
                        2, "'Canvas/ShowButton' cannot be tapped: under Canvas/Shade", 1},
        ScriptErrorCase{"TapOffTheScreen", "tap FarButton\n", 1,
                        "'Canvas/FarButton' cannot be tapped: off the screen", 1},
        ScriptErrorCase{"NotAText", "expect text Banner \"x\"\n", 1, "has no Text"},
        ScriptErrorCase{"UnknownClass", "call Nonesuch Go\n", 1, "no component class 'Nonesuch'"},
        ScriptErrorCase{"ClassNotInTheScene", "call Camera Go\n", 1,
                        "no Camera in the loaded scenes"},
        ScriptErrorCase{"AmbiguousTarget", "call Button Go\n", 1, "ambiguous"},
        ScriptErrorCase{"UnknownOperation", "call Text@Title Go\n", 1,
                        "Text has no public operation 'Go'"},
        ScriptErrorCase{"BadObjectOperation", "call GameObject@Secret SetActive maybe\n", 1,
                        "takes true or false"},
        ScriptErrorCase{"NoCollider", "enter GameObject@Goal Title\n", 1, "has no collider"},
        ScriptErrorCase{"UnknownServiceSetting", "set ads.bogus 1\n", 1, "ads"},
        ScriptErrorCase{"BadNetworkValue", "set network maybe\n", 1, "on or off"},
        // Numbers the game cannot hold, and waits that would look like a hang.
        ScriptErrorCase{"WaitTooLong", "wait 1e300\n", 1, "seconds from 0 to 3600"},
        ScriptErrorCase{"DriveBeyondAFloat", "drive 1e300 0 1\n", 1, "out of the game's range"},
        ScriptErrorCase{"DriveBelowAFloat", "drive 1e-50 0 1\n", 1, "out of the game's range"},
        ScriptErrorCase{"TooManyFramesAtOnce", "frames 10000000\n", 1, "from 0 to 1000000"},
        ScriptErrorCase{"TooManyFramesInAll", "frames 1000000\nframes 1000000\n", 2,
                        "would run more than 1000000 frames"},
        ScriptErrorCase{"WaitsAddUp", "wait 3600\nwait 3600\nwait 3600\nwait 3600\nwait 3600\n", 5,
                        "would run more than 1000000 frames"},
        ScriptErrorCase{"ClickHeadless", "click 10 10\n", 1, "'click' needs the window"},
        // A text that is not UTF-8 is shown back replaced, as a failed expectation.
        ScriptErrorCase{"LogTextNotUtf8", "expect log \"\xff\"\n", 1, "no log line contains",
                        1}),
    [](const auto& info) { return info.param.name; });

// The mistake is on the last line, after two valid actions. Had the run acted on lines as it read
// them, the pref or the trace option could have left files behind, so both the data folder and the
// trace must be absent.
TEST_F(SimTest, AMistakeAnywhereInTheScriptStopsItBeforeAnythingRuns) {
    auto trace = dir_ / "trace.jsonl";
    SimResult r = play_text("pref int Coins 5\nwait 1\nwiat 2\n", {"--trace", trace.string()});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("script.qvs:3: unknown action 'wiat'"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(data()));
    EXPECT_FALSE(fs::exists(trace));
}

// "Early" is set before the pause and "Late" after it. The second run reads the same data folder
// and finds only "Early", so going into the pause saves the preferences while the end of the
// script does not. Passing --fresh to the second run would wipe what it has to look at.
TEST_F(SimTest, TheEndOfAScriptKeepsOnlyWhatWasFlushed) {
    SimResult first = play_text("pref int Early 1\npause on\npause off\npref int Late 2\n");
    // An ASSERT, because the second run proves nothing if the first did not get to its end.
    ASSERT_EQ(first.exit_code, 0) << first.all();
    SimResult second = play_text("expect pref Early 1\nexpect pref Late absent\n");
    EXPECT_EQ(second.exit_code, 0) << second.all();
}

TEST_F(SimTest, ACorruptPreferencesFileIsSetAsideAndTheRunStartsFromDefaults) {
    // The folder is made by hand and has no .quorvane-sim marker, so this run must not use
    // --fresh, which refuses an unmarked folder holding a prefs.json.
    fs::create_directories(data());
    std::ofstream(data() / "prefs.json") << "{\"Coins\": [not json";
    SimResult r = play_text("expect log \"moved aside\"\nexpect pref Coins absent\n");
    EXPECT_EQ(r.exit_code, 0) << r.all();
    // The damaged text must survive unchanged under the new name, so that setting it aside loses
    // nothing.
    EXPECT_EQ(read_file(data() / "prefs.json.corrupt-1"), "{\"Coins\": [not json");
}

// The set-up's own errors reach the trace, and the player is told that the progress was set
// aside.
TEST_F(SimTest, ASetAsideStoreIsTracedAndToldToThePlayer) {
    fs::create_directories(data());
    std::ofstream(data() / "prefs.json") << "{\"Coins\": [not json";
    auto trace = dir_ / "trace.jsonl";
    SimResult r = play_text("frames 1\n", {"--trace", trace.string()});
    EXPECT_EQ(r.exit_code, 0) << r.all();
    bool logged = false, told = false;
    for (auto& l : trace_lines(trace)) {
        // The kind is tested first because entries of other kinds may have no text: operator[]
        // would then yield null, and get<std::string>() throws on null.
        if (l["kind"] == "log" && l["text"].get<std::string>().find("moved aside") !=
                                      std::string::npos)
            logged = true;
        if (l["kind"] == "notice" &&
            l["text"].get<std::string>().find("prefs.json.corrupt-1") != std::string::npos)
            told = true;
    }
    EXPECT_TRUE(logged) << read_file(trace);
    EXPECT_TRUE(told) << read_file(trace);
}

// A scene that fails to load after start: the run goes back to the scene it was in and goes on,
// but a run that was asked to succeed fails, naming the scene.
TEST_F(SimTest, ASceneThatFailsToLoadAfterStartFailsTheRun) {
    // The test needs a broken scene, so it builds its own content and calls run_sim directly;
    // play() is tied to kContent.
    const fs::path content = dir_ / "content";
    fs::create_directories(content / "scenes");
    std::ofstream(content / "build.json") << R"({"scenes": ["Start", "Level"]})";
    std::ofstream(content / "scenes" / "Start.json")
        << R"({"objects": [{"name": "Splash", "components": [{"type": "SplashSceneManager", "SceneIndex": 1}]}]})";
    // Cut off in the middle of an array, so it cannot be parsed. Scene indexes count from 0, so
    // the splash's SceneIndex 1 picks this second entry of build.json.
    std::ofstream(content / "scenes" / "Level.json") << R"({"objects": [)";
    // The wait has to outlast the splash, or Level would not have been asked for by the end. The
    // expectation then holds because the run is back in Start, and the exit code of 1 comes from
    // the failed load alone.
    SimResult r = run_sim({"--content", content.string(), "--data-dir", data().string(),
                           script("wait 10.5\nexpect scene Start\n").string()},
                          dir_.path());
    EXPECT_EQ(r.exit_code, 1) << r.all();
    EXPECT_NE(r.all().find("1 expectation, all held; 1 scene load failed"), std::string::npos)
        << r.all();
    EXPECT_NE(r.all().find("Level.json"), std::string::npos) << r.all();
}

// Bad files the apps read at start: each is refused with a clear error naming the file and what
// is wrong with it, never a crash (a deep document once overflowed the stack in both apps).
TEST_F(SimTest, BadStartFilesAreRefusedByName) {
    // 100000 arrays inside one another, enough to exhaust the stack of a parser that recurses once
    // per level.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The same kind of nesting below an object, for files whose top level is expected to be an
    // object; 5000 levels must already be over the limit.
    const std::string deep_object = "{\"a\": " + std::string(5000, '[') + std::string(5000, ']') + "}";
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        const char* says;
    };
    // Each case spoils one file of otherwise valid content. 1e999 is beyond the largest double,
    // about 1.8e308, so it is refused while parsing. For the cycle, B.json includes A in every
    // case, which is harmless while A is plain; this case makes A include B, which closes the loop
    // A -> B -> A.
    const Case cases[] = {
        {"DeepSettings", "settings.json", deep, "settings.json: nested more than"},
        {"DeepRemoteValues", "remote_config.json", deep_object, "remote_config.json: nested more than"},
        {"DeepAssets", "assets.json", deep_object, "assets.json: nested more than"},
        {"NumberOutOfRange", "settings.json", "{\"ads\": 1e999}", "settings.json: not valid JSON"},
        {"SceneNameLeavingTheFolder", "build.json", R"({"scenes": ["../../etc/x"]})",
         "is not a plain file name"},
        {"PrefabCycle", "prefabs/A.json", R"({"name": "A", "children": [{"prefab": "B"}]})",
         "prefab cycle: A -> B -> A"},
    };
    for (const Case& c : cases) {
        // A content folder per case, so that one case's bad file cannot spoil the next.
        const fs::path content = dir_ / c.name;
        fs::create_directories(content / "scenes");
        fs::create_directories(content / "prefabs");
        std::ofstream(content / "build.json") << R"({"scenes": ["Start"]})";
        std::ofstream(content / "scenes" / "Start.json") << R"({"objects": [{"prefab": "A"}]})";
        std::ofstream(content / "prefabs" / "A.json") << R"({"name": "A"})";
        std::ofstream(content / "prefabs" / "B.json")
            << R"({"name": "B", "children": [{"prefab": "A"}]})";
        // Has to come after the valid files: for build.json and prefabs/A.json it overwrites the
        // good version just written.
        std::ofstream(content / c.file) << c.text;
        SimResult r = run_sim({"--content", content.string(), "--data-dir", data().string(),
                               "--fresh", script("frames 1\n").string()},
                              dir_.path());
        EXPECT_EQ(r.exit_code, 2) << c.name << "\n" << r.all();
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << "\n" << r.all();
    }
}

struct FreshCase {
    std::string name;
    std::vector<std::string> files;  // in the data folder before the run; "/" ends a folder
    // True if the run must succeed with the listed files gone; false if it must be refused with
    // all of them left in place.
    bool emptied;
    friend void PrintTo(const FreshCase& c, std::ostream* os) { *os << c.name; }
};

class SimFreshTest : public SimTest, public ::testing::WithParamInterface<FreshCase> {};

// The marker file .quorvane-sim tells the simulator's own folders from others. A folder is emptied
// if it has no entries, or if it has the marker and nothing but files the simulator recognises by
// name.
TEST_P(SimFreshTest, FreshEmptiesOnlyAFolderTheSimulatorMade) {
    fs::create_directories(data());
    for (auto& f : GetParam().files) {
        // A name ending in "/" needs its own branch, since an ofstream cannot create a folder.
        // Plain files all get the same text, the marker included, so the cases differ only in
        // names.
        if (f.ends_with("/"))
            fs::create_directories(data() / f);
        else
            std::ofstream(data() / f) << "{\"Coins\": {\"int\": 5}}";
    }
    SimResult r = play_text("frames 1\n", {"--fresh"});
    if (GetParam().emptied) {
        EXPECT_EQ(r.exit_code, 0) << r.all();
        for (auto& f : GetParam().files) {
            // The marker is the one listed file expected to be there after the run, so it is left
            // out here and checked below.
            if (f != ".quorvane-sim") {
                EXPECT_FALSE(fs::exists(data() / f)) << f;
            }
        }
        // Holds for the "Empty" case too, which had no marker before: the run claims the folder,
        // so a later --fresh may empty it.
        EXPECT_TRUE(fs::exists(data() / ".quorvane-sim"));
    } else {
        EXPECT_EQ(r.exit_code, 2) << r.all();
        EXPECT_NE(r.err.find("--fresh"), std::string::npos) << r.err;
        // A refusal must be all or nothing: even the prefs.json next to a stray notes.txt has to
        // stay.
        for (auto& f : GetParam().files) EXPECT_TRUE(fs::exists(data() / f)) << f;
    }
}

// The refused cases differ in one thing each: known file names without the marker, an unknown file
// without it, and a marker beside an unknown file or a folder. A marker alone is therefore not
// enough to allow deletion.
INSTANTIATE_TEST_SUITE_P(
    Folders, SimFreshTest,
    ::testing::Values(FreshCase{"Empty", {}, true},
                      FreshCase{"MadeByTheSimulator",
                                {".quorvane-sim", "prefs.json", "prefs.json.corrupt-2",
                                 "calendar.json", "notifications.json.tmp", "analytics.jsonl"},
                                true},
                      FreshCase{"ThePlayersOwnFolder", {"prefs.json", "calendar.json"}, false},
                      FreshCase{"SomethingElse", {"notes.txt"}, false},
                      FreshCase{"MarkedButHoldingOtherFiles",
                                {".quorvane-sim", "prefs.json", "notes.txt"},
                                false},
                      FreshCase{"MarkedButHoldingAFolder", {".quorvane-sim", "photos/"}, false}),
    [](const auto& info) { return info.param.name; });

// Nothing creates data() here, so the run has to make the folder and mark it itself.
TEST_F(SimTest, FreshCreatesAMissingFolder) {
    SimResult r = play_text("expect pref Coins absent\n", {"--fresh"});
    EXPECT_EQ(r.exit_code, 0) << r.all();
    EXPECT_TRUE(fs::exists(data() / ".quorvane-sim"));
}

TEST_F(SimTest, TheTraceIsJsonLinesWithFrameTimeAndKind) {
    auto trace = dir_ / "trace.jsonl";
    SimResult r =
        play_text("wait 1\ntap ShowButton\nenter GameObject@Goal\npref float Volume nan\n",
                  {"--trace", trace.string()});
    ASSERT_EQ(r.exit_code, 0) << r.all();
    std::string raw = read_file(trace);
    std::istringstream in(raw);
    std::string first;
    std::getline(in, first);
    // Checked on the raw text, because the order of the keys is lost once parsed: nlohmann::json
    // keeps object keys sorted. It also fixes the scene load as the first entry, at frame 0.
    EXPECT_TRUE(first.starts_with("{\"frame\":0,\"t\":0.0,\"kind\":\"scene\"")) << first;

    auto lines = trace_lines(trace);
    // Returns a copy of the first entry of that kind, or a null json if there is none. The return
    // type is spelled out because the two returns differ in type.
    auto find = [&](const std::string& kind) -> json {
        for (auto& l : lines)
            if (l["kind"] == kind) return l;
        return nullptr;
    };
    EXPECT_EQ(find("scene")["scene"], "Start");
    json click = find("click");
    ASSERT_FALSE(click.is_null()) << raw;
    // "wait 1" at 60 frames a second puts the tap on frame 60, at t = 1.0. The time is compared
    // with a tolerance because 1/60 has no exact binary form.
    EXPECT_EQ(click["frame"], 60);
    EXPECT_NEAR(click["t"].get<double>(), 1.0, 1e-9);
    json trigger = find("trigger");
    ASSERT_FALSE(trigger.is_null()) << raw;
    EXPECT_EQ(trigger["trigger"], "Goal");
    EXPECT_EQ(trigger["collider"], "Player");
    json log = find("log");
    ASSERT_FALSE(log.is_null()) << raw;
    // Storing a NaN preference is logged as an error but does not fail the script, as the exit
    // code of 0 above shows. As find() takes the first log entry, nothing may be logged before
    // this one.
    EXPECT_EQ(log["level"], "error");
    EXPECT_NE(log["text"].get<std::string>().find("Volume"), std::string::npos);
}

// Both runs use --fresh, so the second does not start from preferences the first saved. The traces
// lie beside the data folder, not in it, so emptying it leaves a.jsonl alone. The comparison is
// byte for byte, so anything in the trace that varied between runs, such as the clock time, would
// break it.
TEST_F(SimTest, TheSameScriptGivesTheSameTrace) {
    auto a = dir_ / "a.jsonl";
    auto b = dir_ / "b.jsonl";
    auto s = kContent / "engine_ui.qvs";
    ASSERT_EQ(play(s, {"--fresh", "--trace", a.string()}).exit_code, 0);
    ASSERT_EQ(play(s, {"--fresh", "--trace", b.string()}).exit_code, 0);
    EXPECT_EQ(read_file(a), read_file(b));
}

struct ServiceCase {
    std::string name;
    std::string script;
    int exit_code;
    // Searched in both output streams; for a passing case it is part of the summary, for a failing
    // one part of the error.
    std::string mentions;
    friend void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }
};

class SimServiceTest : public SimTest, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(SimServiceTest, ServiceActionsAndExpectations) {
    SimResult r = play_text(GetParam().script);
    EXPECT_EQ(r.exit_code, GetParam().exit_code) << r.all();
    EXPECT_NE(r.all().find(GetParam().mentions), std::string::npos) << r.all();
}

// close-ad and claim are actions, not expectations, yet they end with 1 rather than 2 when the
// game's state does not allow them: the script is well formed, but its line fails. Cases that
// mention only "script.qvs:1: " fix the line and leave the wording free.
INSTANTIATE_TEST_SUITE_P(
    Services, SimServiceTest,
    ::testing::Values(ServiceCase{"NoAdIsUpAtStart",
                                  "set network off\nset ads.latency 2\nexpect ad banner "
                                  "hidden\nexpect ad rectangle hidden\n",
                                  0, "all held"},
                      ServiceCase{"NoEventWithoutTheGame",
                                  "wait 1\nexpect no-event \"level_start\"\n", 0, "all held"},
                      ServiceCase{"AMissingEvent", "wait 1\nexpect event \"level_start\"\n", 1,
                                  "script.qvs:2: expect event \"level_start\": no event"},
                      ServiceCase{"AMissingNotification", "expect notification \"Come back\"\n", 1,
                                  "script.qvs:1: "},
                      ServiceCase{"ClosingAnAdThatIsNotUp", "close-ad\n", 1,
                                  "no full-screen ad is up"},
                      ServiceCase{"ClaimingWithoutTheCalendar", "claim 1\n", 1, "script.qvs:1: "}),
    [](const auto& info) { return info.param.name; });

struct UsageCase {
    std::string name;
    // The whole command line: unlike play(), this test adds no content or data folder.
    std::vector<std::string> args;
    int exit_code;
    std::string mentions;
    friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class SimUsageTest : public SimTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(SimUsageTest, TheCommandLineIsChecked) {
    SimResult r = run_sim(GetParam().args, dir_.path());
    EXPECT_EQ(r.exit_code, GetParam().exit_code) << r.all();
    EXPECT_NE(r.all().find(GetParam().mentions), std::string::npos) << r.all();
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, SimUsageTest,
    ::testing::Values(UsageCase{"Help", {"--help"}, 0, "Actions:"},
                      UsageCase{"NoScript", {"--fresh"}, 2, "no script given"},
                      UsageCase{"UnknownOption", {"--fast", "x.qvs"}, 2, "unknown option --fast"},
                      UsageCase{"ZeroStep", {"--dt", "0", "x.qvs"}, 2, "--dt"},
                      UsageCase{"TooFineAStep", {"--dt", "1e-300", "x.qvs"}, 2, "from 0.001 to 1"},
                      UsageCase{"FolderAsScript", {"/"}, 2, "/:0: cannot read the script: it is a folder"},
                      UsageCase{"BadSeed", {"--seed", "-3", "x.qvs"}, 2, "--seed"},
                      UsageCase{
                          "MissingScript", {"/nonexistent/x.qvs"}, 2, "cannot read the script"}),
    [](const auto& info) { return info.param.name; });

// A settings file named on the command line must exist: the run stops with 2 instead of falling
// back to defaults.
TEST_F(SimTest, AMissingSettingsFileIsNamed) {
    SimResult r = play_text("frames 1\n", {"--settings", (dir_ / "nope.json").string()});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("nope.json"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qv::scenario_test
