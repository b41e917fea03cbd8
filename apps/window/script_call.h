#pragma once

#include <optional>
#include <string>

namespace qv {
class Runtime;
}

namespace qv::window {

// A script's `call TARGET OPERATION [ARG]` in the window: the operation a scene binding could
// name, on `Class` (the one such component in the loaded scenes, preferring one on a shown
// object) or `Class@object`; `GameObject@object` has SetActive and Destroy. The argument is
// read as the operation's kind wants it; a mismatch is an error naming what was wanted.
class ScriptCall {
public:
    static bool run(Runtime& rt, const std::string& target, const std::string& op,
                    const std::optional<std::string>& arg, std::string& err);
};

}  // namespace qv::window
