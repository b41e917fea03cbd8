/*
 * Checks how the services treat their data folder when it already holds links, leftovers or
 * unreadable documents, and when the event log grows large. Tests that need something in the
 * folder put it there first and then call make(), which builds the services over it. The saves are
 * then set off through ordinary service calls, and the folder is inspected directly on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/analytics/local_analytics.h"
#include "platform/local/json_file.h"
#include "tests/platform/local_services_fixture.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;

// Takes the bytes as they are. A missing file reads as an empty string, which also fails a
// comparison with the expected text.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The services' files stay inside the data folder whatever is planted there: a link at a
// temporary's name or at the event log is never followed, and a save leaves no temporary behind.
class ServiceFilesTest : public LocalServicesTest {
protected:
    fs::path data() { return host_.data_dir(); }
    // A sibling of the data folder, named after it with "-outside" added, so a link to it leads
    // out of the data folder.
    fs::path outside() { return data().parent_path() / (data().filename().string() + "-outside"); }
    void SetUp() override {
        fs::create_directories(outside());
        // Known text to compare with later: a write through a link would change it.
        std::ofstream(outside() / "target") << "precious";
    }
    void TearDown() override { fs::remove_all(outside()); }
};

TEST_F(ServiceFilesTest, PlantedLinksAreNeverWrittenThrough) {
    struct Plant {
        const char* link;   // in the data folder
        const char* saved;  // the document the service still saved there, if it saves one
        void (*write)(Services&);
    };
    const Plant plants[] = {
        {"rate.json.tmp", "rate.json", [](Services& s) {
             for (int i = 0; i < 3; ++i) s.rate.increase_custom_event();
         }},
        {"notifications.json.tmp", "notifications.json", [](Services& s) {
             s.notifications.initialize();
             s.notifications.send({"Title", "text", "icon", "large", "data"},
                                             std::chrono::seconds(5));
         }},
        {"analytics.jsonl", nullptr, [](Services& s) {
             s.analytics.log_event("level_start", "level", "1");
         }},
    };
    for (const Plant& p : plants) {
        // Each round starts with an empty folder, so a file saved in the round before can't
        // satisfy this round's checks. The link is in place before make(), so the services meet it
        // from their start.
        fs::remove_all(data());
        fs::create_directories(data());
        fs::create_symlink(outside() / "target", data() / p.link);
        make();
        p.write(services());
        EXPECT_EQ(read(outside() / "target"), "precious") << p.link;
        // The saves themselves went ahead in the data folder; no temporary is left.
        if (p.saved) {
            // symlink_status looks at the entry itself. Plain is_regular_file on the path would
            // follow a link and accept its target.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data() / p.saved))) << p.link;
        }
        for (const auto& entry : fs::directory_iterator(data()))
            EXPECT_FALSE(entry.path().extension() == ".tmp") << p.link << ": " << entry.path();
    }
}

TEST_F(ServiceFilesTest, AStaleTemporaryIsClearedAtStart) {
    fs::create_directories(data());
    // Half a document, as a save cut short would leave it.
    std::ofstream(data() / "rate.json.tmp") << "{half";
    make();
    EXPECT_FALSE(fs::exists(data() / "rate.json.tmp"));
}

TEST_F(ServiceFilesTest, ADeeplyNestedFileIsSetAsideWithItsReason) {
    fs::create_directories(data());
    // The brackets balance, so the text is well formed and its depth is the one reason to refuse
    // it.
    std::ofstream(data() / "rate.json") << std::string(200000, '[') << std::string(200000, ']');
    make();
    EXPECT_TRUE(fs::exists(data() / "rate.json.corrupt-1"));
    bool said = false;
    for (const auto& line : host_.error_lines())
        said = said || line.find("nested more than") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST_F(ServiceFilesTest, TheEventLogRotatesAtItsCap) {
    make();
    const std::string value(200, 'x');
    // The values alone come to about three times the cap, enough to fill the log and force
    // rotation. With a cap of 1000 bytes this would be 5 * 3 = 15 lines holding 3000 bytes of
    // values.
    const int lines = static_cast<int>(LocalAnalytics::kMaxFileBytes / 200) * 3;
    for (int i = 0; i < lines; ++i) services().analytics.log_event("e", "p", value);
    const auto log = data() / LocalAnalytics::kFileName;
    auto older = log;
    // Appends to the file name without a separator, so the older log sits beside the current one.
    older += ".1";
    EXPECT_LE(fs::file_size(log), LocalAnalytics::kMaxFileBytes);
    EXPECT_LE(fs::file_size(older), LocalAnalytics::kMaxFileBytes);
    // The rotated file must be more than half full, which rules out rotating far too early.
    EXPECT_GT(fs::file_size(older), LocalAnalytics::kMaxFileBytes / 2);
}

}  // namespace
}  // namespace qv::platform
