/*
 * Turns the JSON of a binding into a target, a component and a checked argument, and later makes
 * the call. Reading is strict: unknown keys, operations or component types and arguments of the
 * wrong kind are reported through the load context. Invoking is lenient and does nothing when the
 * target or component is gone. Object operations go by the pseudo-component name "GameObject" and
 * skip the registry; others are looked up there by type and operation name, both at load and at
 * each call.
 */
#include "engine/scene/op_binding.h"

#include <nlohmann/json.hpp>

#include "engine/scene/runtime.h"

namespace qv {

void OpBinding::invoke() const {
    Object* t = target.get();
    if (!t) return;
    if (component_type == "GameObject") {
        // An argument that is not a bool counts as false and so hides the object.
        if (op == "SetActive")
            t->set_active(std::holds_alternative<bool>(arg) && std::get<bool>(arg));
        else if (op == "Destroy")
            t->destroy();
        return;
    }
    Component* c = component.get();
    if (!c) return;
    const TypeInfo* info = Registry::get().find(component_type);
    const OpInfo* o = info ? info->find_op(op) : nullptr;
    if (!o) return;
    // With a runtime the call goes through its guard, labelled with the operation's name; an
    // object outside one is called directly.
    if (Runtime* rt = t->runtime())
        rt->guarded(*c, op.c_str(), [&] { o->call(*c, arg); });
    else
        o->call(*c, arg);
}

// read_binding accepts operations from this list, but invoke has its own branch for each, so a new
// entry needs both.
const std::vector<ObjectOp>& game_object_ops() {
    static const std::vector<ObjectOp> ops = {{"SetActive", ArgKind::Bool},
                                              {"Destroy", ArgKind::None}};
    return ops;
}

std::string OpBinding::describe() const {
    return component_type + "." + op;
}

// A kind that does not fit breaks out of the switch to the shared error at the end; a fitting one
// returns from its case.
bool read_op_arg(const nlohmann::json& j, ArgKind kind, const LoadContext& ctx, OpArg& out,
                 std::string& error) {
    switch (kind) {
        case ArgKind::None:
            out = std::monostate{};
            if (j.is_null()) return true;
            break;
        // A whole number written as 2.0 is a floating value in JSON terms and is refused here,
        // while the Float case takes both 2 and 2.0.
        case ArgKind::Int:
            if (!j.is_number_integer()) break;
            out = j.get<int>();
            return true;
        case ArgKind::Float:
            if (!j.is_number()) break;
            out = j.get<float>();
            return true;
        case ArgKind::Bool:
            if (!j.is_boolean()) break;
            out = j.get<bool>();
            return true;
        case ArgKind::String:
            if (!j.is_string()) break;
            out = j.get<std::string>();
            return true;
        // Null and a path that resolves to nothing both give an empty reference, not an error.
        case ArgKind::Object: {
            if (j.is_null()) {
                out = Ref<Object>();
                return true;
            }
            if (!j.is_string()) break;
            Object* o = ctx.resolve(j.get<std::string>());
            out = o ? o->ref() : Ref<Object>();
            return true;
        }
    }
    error = std::string("the operation takes ") + arg_kind_name(kind) + ", not " + j.dump();
    return false;
}

namespace {

// Catches a misspelt key, which the defaults in read_binding would otherwise hide. The callers go
// on as if the checks held, so they count on ctx.fail not returning.
void check_binding_keys(const nlohmann::json& j, const LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("a binding is {\"target\", \"component\", \"op\", \"arg\"}");
    for (auto& [k, v] : j.items())
        if (k != "target" && k != "component" && k != "op" && k != "arg")
            ctx.fail("unknown key '" + k + "' in a binding");
}

// The binding j makes, called on the object o.
void read_binding(const nlohmann::json& j, const LoadContext& ctx, Object* o, OpBinding& out) {
    out.component_type = j.value("component", "");
    out.op = j.value("op", "");
    if (!o) ctx.fail("a binding needs a target");
    out.target = o->ref();
    // A missing argument becomes null, which suits an operation that takes none or an object, but
    // makes SetActive fail.
    nlohmann::json arg = j.contains("arg") ? j["arg"] : nlohmann::json();
    std::string err;
    if (out.component_type == "GameObject") {
        for (const ObjectOp& op : game_object_ops()) {
            if (out.op != op.name) continue;
            // Destroy has always ignored an argument written beside it.
            if (op.kind != ArgKind::None && !read_op_arg(arg, op.kind, ctx, out.arg, err))
                ctx.fail(out.op + ": " + err);
            return;
        }
        ctx.fail("GameObject has no operation '" + out.op + "'");
    }
    const TypeInfo* info = Registry::get().find(out.component_type);
    if (!info) ctx.fail("binding names unknown component type '" + out.component_type + "'");
    const OpInfo* op = info->find_op(out.op);
    if (!op) ctx.fail(out.component_type + " has no public operation '" + out.op + "'");
    // The match is on the exact type, so a component of a derived class does not count. The loop
    // runs on, so of several matches the last is bound.
    for (auto& c : o->components()) {
        const Component& comp = *c;
        if (std::type_index(typeid(comp)) == info->type) out.component = Ref<Component>(c);
    }
    if (!out.component)
        ctx.fail("binding target '" + o->path() + "' has no " + out.component_type);
    if (!read_op_arg(arg, op->kind, ctx, out.arg, err))
        ctx.fail(out.component_type + "." + out.op + ": " + err);
}

}  // namespace

// Without a "target" key the path "." is resolved.
void FieldCodec<OpBinding>::read(const nlohmann::json& j, const LoadContext& ctx, OpBinding& out) {
    check_binding_keys(j, ctx);
    read_binding(j, ctx, ctx.resolve(j.value("target", ".")), out);
}

// The result can be longer than the JSON list: one entry whose pattern matches three carrying
// objects adds three bindings, at that entry's place in the order.
void FieldCodec<std::vector<OpBinding>>::read(const nlohmann::json& j, const LoadContext& ctx,
                                              std::vector<OpBinding>& out) {
    if (!j.is_array()) ctx.fail("expected a list");
    out.clear();
    out.reserve(j.size());
    for (auto& e : j) {
        check_binding_keys(e, ctx);
        auto target = e.find("target");
        // A missing or plain target, or one that is not a string, takes the single-binding path,
        // which applies the default.
        if (target == e.end() || !target->is_string() ||
            !is_reference_pattern(target->get_ref<const std::string&>())) {
            FieldCodec<OpBinding>::read(e, ctx, out.emplace_back());
            continue;
        }
        // A show/hide binding reaches every match; a call only the objects with its component.
        const std::string type = e.value("component", "");
        // Filters the matches before they are bound, since read_binding fails on an object without
        // the component.
        auto carries = [&type](Object& o) {
            if (type == "GameObject") return true;
            for (auto& c : o.components())
                if (c->type_name() == type) return true;
            return false;
        };
        for (Object* o : ctx.resolve_all(target->get_ref<const std::string&>(), carries,
                                         "with a " + type))
            read_binding(e, ctx, o, out.emplace_back());
    }
}

}  // namespace qv
