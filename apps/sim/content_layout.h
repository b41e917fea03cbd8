#pragma once

#include <string>
#include <vector>

#include "apps/common/screen_layout.h"

namespace qv {
class Scene;
}

namespace qv::sim {

// The screen layout check of play (apps/common/screen_layout.h) on a loaded scene that is not
// brought up, at every checked screen size: on what the scene shows as authored, and on each
// panel it can show, that is every hidden object of its interface shown in turn with the hidden
// objects above it. A button counts though the progress has not opened it yet. Each problem is
// one line: "object 'PATH': at 1280x720 and 1024x768 (with 'PANEL' shown): RULE", once for all
// the sizes and panels where the same object breaks the same rule. The scene's flags are left
// as they were; which objects read as shown in the hierarchy is not.
std::vector<std::string> check_scene_layout(Scene& scene, const app::ScreenLayout& layout);

}  // namespace qv::sim
