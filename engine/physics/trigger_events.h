#pragma once

#include <string>
#include <vector>

#include "engine/scene/op_binding.h"
#include "engine/scene/registry.h"

namespace qv {

// Runs authored calls when a collider enters the trigger on its object: show a sign, start an
// animation, call an operation of a component. With `tag` set, only colliders whose object has
// that tag count. `once` stops it after the first entry that counted.
class TriggerEvents : public Component {
public:
    std::vector<OpBinding> onEnter;
    std::string tag;
    bool once = false;

    void on_trigger_enter(Collider& other) override;
    int entries() const { return entries_; }

    static void bind(Binder<TriggerEvents>& b);

private:
    int entries_ = 0;
};

}  // namespace qv
