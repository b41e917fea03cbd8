// The scripts both apps play. Every line is checked as the script is read, so reading either gives
// the lines or a qv::app::ScriptError naming the line; every line read must come with its verb
// and what it printed as its source.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "apps/common/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto script = qv::app::Script::parse(text, "fuzz.qvs");
        for (const auto& line : script.lines()) {
            if (line.verb.empty() || line.source.empty() || line.number < 1) {
                std::fprintf(stderr, "line %d was read without its verb or source\n", line.number);
                std::abort();
            }
            for (const auto& arg : line.args) qv::app::token_number(arg);
        }
        for (auto app : {qv::app::ScriptApp::Simulator, qv::app::ScriptApp::Window}) {
            try {
                script.check_for(app, 1.0 / 60);
            } catch (const qv::app::ScriptError& e) {
                if (e.line() < 1) std::abort();
            }
        }
    } catch (const qv::app::ScriptError& e) {
        if (e.line() < 0) std::abort();
    }
    return 0;
}
