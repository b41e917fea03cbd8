/*
 * Gathers what scene data can name into one JSON object, reading the type registry, the object
 * operation table and the mesh table afresh on each call.
 */
#include "apps/sim/component_listing.h"

#include "engine/render/meshes.h"
#include "engine/scene/op_binding.h"
#include "engine/scene/registry.h"

namespace qv::sim {

using json = nlohmann::json;

json list_components() {
    const Registry& registry = Registry::get();
    json components = json::array();
    for (const std::string& name : registry.names()) {
        const TypeInfo* info = registry.find(name);
        // Starts as an explicit array so that a component without fields lists [] here; a
        // default-constructed json would come out as null.
        json fields = json::array();
        // A field with no type_name to call is still listed, with "?" as its type.
        for (const FieldInfo& f : info->fields)
            fields.push_back({{"name", f.name}, {"type", f.type_name ? f.type_name() : "?"}});
        json ops = json::array();
        for (const OpInfo& op : info->ops)
            ops.push_back({{"name", op.name}, {"argument", arg_kind_name(op.kind)}});
        components.push_back({{"name", name}, {"fields", fields}, {"operations", ops}});
    }
    json object_ops = json::array();
    for (const ObjectOp& op : game_object_ops())
        object_ops.push_back({{"name", op.name}, {"argument", arg_kind_name(op.kind)}});
    // The loader reads "enabled" on every component itself, outside the classes' bind().
    json common = json::array({json{{"name", "enabled"}, {"type", "bool"}}});
    json meshes = json::array();
    for (const MeshShape& m : mesh_shapes()) meshes.push_back({{"name", m.name}, {"shape", m.shape}});
    // Every inner pair begins with a string, so nlohmann::json builds an object from this list,
    // not an array of arrays.
    return {{"components", components},
            {"objectOperations", object_ops},
            {"commonFields", common},
            {"meshes", meshes}};
}

}  // namespace qv::sim
