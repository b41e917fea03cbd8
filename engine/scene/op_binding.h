#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/registry.h"

namespace qv {

// A call of a component's public operation with one fixed argument, as a button click or an
// animation event makes it. Written in a scene as
//   {"target": "Path/To/Object", "component": "MainMenuHandler", "op": "ButtonFunction",
//    "arg": "Settings"}
// or, to show or hide an object, {"target": "Panel", "component": "GameObject",
//    "op": "SetActive", "arg": false}.
struct OpBinding {
    Ref<Object> target;
    Ref<Component> component;  // empty for the GameObject pseudo-component
    std::string component_type;
    std::string op;
    OpArg arg;

    // Runs the call; does nothing when the target is gone.
    void invoke() const;
    std::string describe() const;
};

template <>
struct FieldCodec<OpBinding> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, OpBinding& out);
};

QV_FIELD_TYPE_NAME(OpBinding, "binding");

// The operations a binding may call on an object itself, under the component name "GameObject".
struct ObjectOp {
    const char* name;
    ArgKind kind;
};
const std::vector<ObjectOp>& game_object_ops();

// A binding whose target is a pattern ("Levels/*/*Car") stands for one binding per matched object
// that carries the component.
template <>
struct FieldCodec<std::vector<OpBinding>> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, std::vector<OpBinding>& out);
};

// Reads an argument of the given kind from JSON (used by bindings and the simulator).
bool read_op_arg(const nlohmann::json& j, ArgKind kind, const LoadContext& ctx, OpArg& out,
                 std::string& error);

}  // namespace qv
