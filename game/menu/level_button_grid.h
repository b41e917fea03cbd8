#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// The buttons of a mode's level list in the menu, one per level that the mode's scene lists
// under its root "Levels" (after the empty placeholder at position 0), so that a level added to
// the scene gets its button. Button i (from 0) is "<prefix>Button<i+1>", a LevelButton showing
// i + 1, laid out row by row from `first`, `step` apart, `columns` to a row; only the first is
// open until the progress says otherwise. Its taps are `onClick`, where an argument "$index"
// stands for i and "$level" for i + 1. `picture`, when given, names the sprite the buttons show
// (the mode's own picture) in place of their plain colour. A tile of a mode's scene shows the
// best stars of its level (its `Stars` row reads level_stars_key).
class LevelButtonGrid : public qv::Component {
public:
    std::string scene;
    std::string prefix;
    int columns = 4;
    Vec2 first{0, 0};
    Vec2 step{180, -150};
    Vec2 size{150, 110};
    std::string picture;
    nlohmann::json onClick = nlohmann::json::array();

    // The number of levels a scene file lists; -1 when it has no root "Levels".
    static int LevelCount(const nlohmann::json& scene_doc);

    static void bind(qv::Binder<LevelButtonGrid>& b);
};

}  // namespace qv::game
