#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/scenarios/sim_process.h"
#include "tests/support/temp_folder.h"

namespace qv::scenario_test {

// One play of a script, written in the test, on the real content from a fresh install, with its
// trace kept: what the player does by touch, and what the game did, line by line.
class ContentRun {
public:
    explicit ContentRun(const std::string& script, const std::string& name = "run") {
        const auto file = dir_.write(name + ".qvs", script);
        result_ = run_sim({"--content", (std::filesystem::path(QV_SOURCE_DIR) / "content").string(),
                           "--data-dir", (dir_ / "data").string(), "--fresh", "--trace",
                           (dir_ / "trace.jsonl").string(), file.string()},
                          dir_.path());
        std::istringstream in(read_file(dir_ / "trace.jsonl"));
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) trace_.push_back(nlohmann::json::parse(line));
    }

    int exit_code() const { return result_.exit_code; }
    std::string output() const { return result_.all(); }
    const std::vector<nlohmann::json>& trace() const { return trace_; }

    // The trace lines holding every field of `fields`, in order.
    std::vector<nlohmann::json> lines(const nlohmann::json& fields) const {
        std::vector<nlohmann::json> out;
        for (const auto& l : trace_) {
            bool all = true;
            for (const auto& [k, v] : fields.items()) all = all && l.contains(k) && l[k] == v;
            if (all) out.push_back(l);
        }
        return out;
    }
    // The time of the first such line, or -1.
    double first(const nlohmann::json& fields) const {
        auto found = lines(fields);
        return found.empty() ? -1.0 : found.front()["t"].get<double>();
    }

private:
    test_support::TempFolder dir_{"qv-content-run"};
    SimResult result_;
    std::vector<nlohmann::json> trace_;
};

// From a fresh install to the garage's skins, by touch.
inline const char* kToTheGarage = R"(wait 17
tap TapToPlayButton
tap GarageButton
tap SkinsTab
)";

}  // namespace qv::scenario_test
