#include "engine/physics/trigger_events.h"

#include "engine/physics/collider.h"
#include "engine/scene/object.h"

namespace qv {

void TriggerEvents::on_trigger_enter(Collider& other) {
    if (!tag.empty() && other.object().tag != tag) return;
    if (once && entries_ > 0) return;
    ++entries_;
    // A copy: a call may change this component or its object.
    auto calls = onEnter;
    for (auto& call : calls) call.invoke();
}

void TriggerEvents::bind(Binder<TriggerEvents>& b) {
    b.field("onEnter", &TriggerEvents::onEnter)
        .field("tag", &TriggerEvents::tag)
        .field("once", &TriggerEvents::once);
}
QV_COMPONENT(TriggerEvents);

}  // namespace qv
