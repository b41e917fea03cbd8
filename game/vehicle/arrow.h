#pragma once

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace qv::game {

// Points the arrow object, in the horizontal plane, from this component's position to the
// destination: pitch and roll stay zero however high or low the goal is.
class Arrow : public qv::Component {
public:
    qv::Ref<qv::Object> destination;
    qv::Ref<qv::Object> arrow;  // the visible arrow; may be another object than this one

    void update() override;

    static void bind(qv::Binder<Arrow>& b);
};

}  // namespace qv::game
