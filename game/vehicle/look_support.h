#pragma once

#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/render/render.h"
#include "engine/scene/assets.h"
#include "engine/scene/object.h"

namespace qv::game::look {

// Shows or hides every object of a list; empty handles are skipped.
inline void set_all_active(const std::vector<Ref<Object>>& list, bool active) {
    for (const auto& o : list)
        if (Object* obj = o.get()) obj->set_active(active);
}

inline void set_active(const Ref<Object>& o, bool active) {
    if (Object* obj = o.get()) obj->set_active(active);
}

// Gives car body i entry i of the list. The load check keeps the list at least as long as the
// bodies; a body without a renderer takes no material.
inline void paint_body(const Ref<Object>& body, const MaterialRef& material) {
    if (Object* obj = body.get())
        if (auto* r = obj->get_component<MeshRenderer>()) r->material = material;
}

// The load-time check shared by the look components: one material per car body.
inline std::string check_materials(const char* list_name, std::size_t materials, std::size_t cars) {
    if (materials >= cars) return {};
    return std::string("'") + list_name + "' has " + std::to_string(materials) + " materials for " +
           std::to_string(cars) + " car bodies in 'cars'";
}

}  // namespace qv::game::look
