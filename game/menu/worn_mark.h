#pragma once

#include <string>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// The mark on a garage item that the car wears: `mark` is shown while the stored look under
// `key` reads `value` (`fallback` when nothing is stored), or, for an item that is only
// previewed and never stored (a sticker), while `worn` is shown. What the car merely tries on
// in the garage is not worn until its setter stores it.
class WornMark : public qv::Component {
public:
    std::string key;
    std::string value;
    std::string fallback;
    qv::Ref<qv::Object> worn;
    qv::Ref<qv::Object> mark;

    void update() override;

    static void bind(qv::Binder<WornMark>& b);
};

}  // namespace qv::game
