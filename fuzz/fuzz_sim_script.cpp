// The simulator's scripts. Every line is checked as the script is read, so reading either gives
// the lines or a qv::sim::ScriptError naming the line; every line read must come with its verb
// and what it printed as its source.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "apps/sim/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto script = qv::sim::Script::parse(text, "fuzz.qvs");
        for (const auto& line : script.lines()) {
            if (line.verb.empty() || line.source.empty() || line.number < 1) {
                std::fprintf(stderr, "line %d was read without its verb or source\n", line.number);
                std::abort();
            }
            for (const auto& arg : line.args) qv::sim::token_value(arg);
        }
    } catch (const qv::sim::ScriptError& e) {
        if (e.line() < 0) std::abort();
    }
    return 0;
}
