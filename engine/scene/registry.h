#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace qv {

// A scene file error: names the file, the object, the component and the field.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The objects of a scene by name, so that a reference by bare name need not walk the whole
// scene each time. Built on first use, when every object of the load exists; one load at a
// time uses it.
class NameIndex {
public:
    struct Entry {
        Object* object = nullptr;  // the last one found, depth first, like a walk of the scene
        int count = 0;
    };

    explicit NameIndex(const std::vector<std::shared_ptr<Object>>& roots) : roots_(roots) {}
    // Nullptr when no object has the name.
    const Entry* find(const std::string& name) const;

private:
    const std::vector<std::shared_ptr<Object>>& roots_;
    mutable bool built_ = false;
    mutable std::unordered_map<std::string, Entry> by_name_;
};

// Where a field is being read, for resolving references and for error messages.
struct LoadContext {
    std::string file;
    Object* root_lookup = nullptr;  // unused when scene_roots is set
    const std::vector<std::shared_ptr<Object>>* scene_roots = nullptr;
    const NameIndex* names = nullptr;  // of scene_roots, when set; else names are searched for
    Object* self = nullptr;            // the object whose component is being filled
    const AssetLibrary* assets = nullptr;
    // Views of names that outlive the fill (the class's, the key's in the document): a load
    // fills tens of thousands of fields, and copying each name for an error it seldom makes
    // was a cost of its own.
    std::string_view component;
    std::string_view field;

    [[noreturn]] void fail(const std::string& message) const;
    // "Canvas/Panel" from a root, a unique name anywhere in the scene, or "./Child" and
    // "../Sibling" relative to the object being filled. Empty or null gives nullptr.
    Object* resolve(const std::string& path) const;
    // A path whose parts may hold "*" ("Levels/*/PlayerCar", "Grid/*/Lock"): every object it
    // matches that `keep` accepts, in scene order. Matching none is an error, so a misspelt
    // pattern cannot leave a list silently empty.
    std::vector<Object*> resolve_all(const std::string& pattern,
                                     const std::function<bool(Object&)>& keep = {},
                                     const std::string& kind = "") const;
};

// Whether a reference is a pattern for resolve_all.
inline bool is_reference_pattern(const std::string& path) {
    return path.find('*') != std::string::npos;
}

// What a generator sees while it writes the objects its fields describe (Binder::generates).
struct GenerateContext {
    std::string where;  // "file: object 'Name': component 'Type'"
    // Reads a JSON file of the content folder by its path there ("scenes/Menu.json").
    std::function<nlohmann::json(const std::string& relative)> read_content;
    // Set by the loader, which builds prefab instances the generator places (place, in
    // engine/scene/placement.h) from a compact list; else they are written as JSON objects.
    bool compact = false;

    [[noreturn]] void fail(const std::string& field, const std::string& message) const;
};

// The argument of an operation bound to a button, an animation event or a script call.
enum class ArgKind { None, Int, Float, Bool, String, Object };
using OpArg = std::variant<std::monostate, int, float, bool, std::string, Ref<Object>>;
const char* arg_kind_name(ArgKind k);

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const nlohmann::json&, const LoadContext&)> read;
    // What the field holds ("float", "ref Text", "list<binding>"), for the component listing.
    // A function: a referenced component's name is known only once every class has registered.
    std::string (*type_name)() = nullptr;
};

struct OpInfo {
    std::string name;
    ArgKind kind = ArgKind::None;
    std::function<void(Component&, const OpArg&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::shared_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    // Checks that the component's fields, once read, fit together (list lengths and the like);
    // returns an error message, or empty when fine.
    std::function<std::string(Component&)> validate;
    // Set for a generator: before the scene is built, it rewrites the object that carries it
    // (adding children, placing them) from the component's fields as written in the file, so
    // that what can be derived need not be stored.
    std::function<void(nlohmann::json& object, const nlohmann::json& fields,
                       const GenerateContext& ctx)>
        generate;

    const FieldInfo* find_field(const std::string& n) const;
    const OpInfo* find_op(const std::string& n) const;
};

// Field codecs: how a JSON value becomes a field of each supported type.
template <class F, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<int> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, int& out);
};
template <>
struct FieldCodec<float> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, float& out);
};
template <>
struct FieldCodec<double> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, double& out);
};
template <>
struct FieldCodec<bool> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, bool& out);
};
template <>
struct FieldCodec<std::string> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, std::string& out);
};
template <>
struct FieldCodec<Vec2> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, Vec2& out);
};
template <>
struct FieldCodec<Vec3> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, Vec3& out);
};
template <>
struct FieldCodec<Color> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, Color& out);
};
template <>
struct FieldCodec<Ref<Object>> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, Ref<Object>& out);
};
template <>
struct FieldCodec<MaterialRef> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, MaterialRef& out);
};
template <>
struct FieldCodec<SpriteRef> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, SpriteRef& out);
};
template <>
struct FieldCodec<AudioClipRef> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, AudioClipRef& out);
};
// A value kept as written, for a generator's template (read again when it generates).
template <>
struct FieldCodec<nlohmann::json> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, nlohmann::json& out);
};
template <>
struct FieldCodec<AnimationCurve> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, AnimationCurve& out);
};

// The JSON side of the two codecs below, out of line so that a component's header and source
// need only the forward declarations of the JSON types. The object a component reference names,
// or null for an empty reference (null or ""); a list's length, failing unless it is a list.
Object* read_component_path(const nlohmann::json& j, const LoadContext& ctx);
std::size_t read_list_size(const nlohmann::json& j, const LoadContext& ctx);
const nlohmann::json& list_item(const nlohmann::json& j, std::size_t i);
// The text of a list element that is a reference pattern, else null.
const std::string* reference_pattern(const nlohmann::json& element);

// A reference to a component: the path names its object, which must carry one.
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, Ref<C>& out) {
        Object* o = read_component_path(j, ctx);
        if (!o) {
            out.reset();
            return;
        }
        Ref<C> r = o->get_component_ref<C>();
        if (!r) ctx.fail("object '" + o->path() + "' has no component of the referenced type");
        out = r;
    }
};

// How an element of a reference list is made from each object a pattern matches.
template <class E, class Enable = void>
struct PatternElement {
    static constexpr bool supported = false;
};
template <>
struct PatternElement<Ref<Object>> {
    static constexpr bool supported = true;
    static bool keep(Object&) { return true; }
    static Ref<Object> make(Object& o) { return o.ref(); }
    static std::string kind() { return ""; }
};
template <class C>
struct PatternElement<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static constexpr bool supported = true;
    static bool keep(Object& o) { return o.get_component<C>() != nullptr; }
    static Ref<C> make(Object& o) { return o.get_component_ref<C>(); }
    static std::string kind() { return "with the referenced component"; }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, std::vector<E>& out) {
        const std::size_t n = read_list_size(j, ctx);
        out.clear();
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const nlohmann::json& e = list_item(j, i);
            if constexpr (PatternElement<E>::supported) {
                if (const std::string* pattern = reference_pattern(e)) {
                    for (Object* o : ctx.resolve_all(*pattern, &PatternElement<E>::keep,
                                                     PatternElement<E>::kind()))
                        out.push_back(PatternElement<E>::make(*o));
                    continue;
                }
            }
            E v{};
            FieldCodec<E>::read(e, ctx, v);
            out.push_back(std::move(v));
        }
    }
};

// The name of a field type, as the component listing shows it. Every type that has a FieldCodec
// has one; a codec without a name does not compile when a class binds a field of it.
template <class F, class Enable = void>
struct FieldTypeName;

#define QV_FIELD_TYPE_NAME(F, text) \
    template <>                     \
    struct FieldTypeName<F> {       \
        static std::string name() { return text; } \
    }
QV_FIELD_TYPE_NAME(int, "int");
QV_FIELD_TYPE_NAME(float, "float");
QV_FIELD_TYPE_NAME(double, "double");
QV_FIELD_TYPE_NAME(bool, "bool");
QV_FIELD_TYPE_NAME(std::string, "string");
QV_FIELD_TYPE_NAME(Vec2, "vec2");
QV_FIELD_TYPE_NAME(Vec3, "vec3");
QV_FIELD_TYPE_NAME(Color, "color");
QV_FIELD_TYPE_NAME(Ref<Object>, "object");
QV_FIELD_TYPE_NAME(MaterialRef, "material");
QV_FIELD_TYPE_NAME(SpriteRef, "sprite");
QV_FIELD_TYPE_NAME(AudioClipRef, "sound clip");
QV_FIELD_TYPE_NAME(AnimationCurve, "curve");
QV_FIELD_TYPE_NAME(nlohmann::json, "json");

// The registered name of a component class ("component" when it has none).
std::string registered_type_name(std::type_index type);

template <class C>
struct FieldTypeName<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static std::string name() { return "ref " + registered_type_name(typeid(C)); }
};
template <class E>
struct FieldTypeName<std::vector<E>> {
    static std::string name() { return "list<" + FieldTypeName<E>::name() + ">"; }
};

template <class A>
struct ArgTraits;
template <>
struct ArgTraits<void> {
    static constexpr ArgKind kind = ArgKind::None;
};
template <>
struct ArgTraits<int> {
    static constexpr ArgKind kind = ArgKind::Int;
    static int get(const OpArg& a) { return std::holds_alternative<int>(a) ? std::get<int>(a) : 0; }
};
template <>
struct ArgTraits<float> {
    static constexpr ArgKind kind = ArgKind::Float;
    static float get(const OpArg& a) {
        if (std::holds_alternative<float>(a)) return std::get<float>(a);
        if (std::holds_alternative<int>(a)) return static_cast<float>(std::get<int>(a));
        return 0.f;
    }
};
template <>
struct ArgTraits<bool> {
    static constexpr ArgKind kind = ArgKind::Bool;
    static bool get(const OpArg& a) {
        return std::holds_alternative<bool>(a) ? std::get<bool>(a) : false;
    }
};
template <>
struct ArgTraits<std::string> {
    static constexpr ArgKind kind = ArgKind::String;
    static std::string get(const OpArg& a) {
        return std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : std::string();
    }
};
template <>
struct ArgTraits<Ref<Object>> {
    static constexpr ArgKind kind = ArgKind::Object;
    static Ref<Object> get(const OpArg& a) {
        return std::holds_alternative<Ref<Object>>(a) ? std::get<Ref<Object>>(a) : Ref<Object>();
    }
};

// The text of a number in a range's fault ("1e+20", "-60", "0.5").
std::string number_text(double v);

// A check for Binder::field: the number lies from lo to hi (not-a-number never does). For the
// numbers that break play outside what a level could mean (a timer of 1e20 s, a mass of 1e38).
template <class F>
auto within(F lo, F hi) {
    return [lo, hi](const F& v) -> std::string {
        if (v >= lo && v <= hi) return {};
        return "must be from " + number_text(lo) + " to " + number_text(hi) + ", not " +
               number_text(v);
    };
}

// Declares a component class's fields and public operations once, in its static bind().
template <class T>
class Binder {
public:
    explicit Binder(TypeInfo& info) : info_(info) {}

    template <class F>
    Binder& field(std::string name, F T::*member) {
        info_.fields.push_back({std::move(name), [member](Component& c, const nlohmann::json& j,
                                                          const LoadContext& ctx) {
                                    FieldCodec<F>::read(j, ctx, static_cast<T&>(c).*member);
                                },
                             &FieldTypeName<F>::name});
        return *this;
    }
    // A field whose value, once read, must also pass `check`: a non-empty answer is the fault,
    // named with the file, the object and the field.
    template <class F, class Check>
    Binder& field(std::string name, F T::*member, Check check) {
        info_.fields.push_back({std::move(name), [member, check](Component& c, const nlohmann::json& j,
                                                                 const LoadContext& ctx) {
                                    F& out = static_cast<T&>(c).*member;
                                    FieldCodec<F>::read(j, ctx, out);
                                    if (std::string fault = check(out); !fault.empty())
                                        ctx.fail(fault);
                                },
                             &FieldTypeName<F>::name});
        return *this;
    }

    Binder& op(std::string name, void (T::*fn)()) {
        info_.ops.push_back({std::move(name), ArgKind::None,
                             [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class A>
    Binder& op(std::string name, void (T::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        info_.ops.push_back(
            {std::move(name), ArgTraits<Arg>::kind, [fn](Component& c, const OpArg& a) {
                 (static_cast<T&>(c).*fn)(ArgTraits<Arg>::get(a));
             }});
        return *this;
    }

    // An operation without an argument written as a callable on the component, for a class that
    // registers a family of operations from one table of its own.
    template <class F,
              std::enable_if_t<std::is_invocable_v<F&, T&> && !std::is_member_function_pointer_v<F>,
                               int> = 0>
    Binder& op(std::string name, F fn) {
        info_.ops.push_back(
            {std::move(name), ArgKind::None,
             [fn = std::move(fn)](Component& c, const OpArg&) { fn(static_cast<T&>(c)); }});
        return *this;
    }

    // Fields and operations of a registered base class (bind it first).
    template <class B>
    Binder& inherit() {
        static_assert(std::is_base_of_v<B, T>);
        Binder<B> base(info_);
        B::bind(base);
        return *this;
    }

    Binder& validate(std::function<std::string(T&)> check) {
        info_.validate = [check](Component& c) { return check(static_cast<T&>(c)); };
        return *this;
    }

    // Makes the type a generator (see TypeInfo::generate).
    Binder& generates(std::function<void(nlohmann::json&, const nlohmann::json&,
                                         const GenerateContext&)>
                          fn) {
        info_.generate = std::move(fn);
        return *this;
    }

private:
    TypeInfo& info_;
};

// Every component type the scene files may name. Filled by static registrars before main().
class Registry {
public:
    static Registry& get();

    template <class T>
    bool add(const std::string& name) {
        TypeInfo info;
        info.name = name;
        info.type = typeid(T);
        info.make = [] {
            auto c = std::make_shared<T>();
            c->frame_hooks_for_engine(declares_update<T>(), declares_late_update<T>());
            return c;
        };
        Binder<T> binder(info);
        T::bind(binder);
        add_info(std::move(info));
        return true;
    }

    const TypeInfo* find(const std::string& name) const;
    const TypeInfo* find(std::type_index type) const;
    std::vector<std::string> names() const;

private:
    void add_info(TypeInfo info);
    std::map<std::string, TypeInfo> by_name_;
    std::map<std::type_index, std::string> by_type_;
};

}  // namespace qv

// Registers a component class under its own name. Use once, in the class's .cpp file, inside
// the class's namespace.
#define QV_COMPONENT(T) \
    [[maybe_unused]] static const bool qv_registered_##T = ::qv::Registry::get().add<T>(#T)
