/*
 * Loads scenes written as JSON literals through the scene loader and checks the live objects, or
 * the error text, that come out. Two probe components feed the tests: one has a field and an
 * operation of each kind to be checked and records the calls it gets, the other writes extra
 * prefab instances while a scene is built. The shared fixture sets up content and a runtime with a
 * few named assets; a test adds the prefabs it needs, then enters a scene, then looks objects up
 * by path. Prefabs have to be written before the scene that names them is loaded. Error tests stop
 * at loading and search the exception's message.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/scene/op_binding.h"
#include "engine/scene/registry.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/ui.h"
#include "tests/engine/engine_test_support.h"
#include "engine/scene/runtime_options.h"

namespace qv {
namespace {

using json = nlohmann::json;

// One field of every kind a scene can set, and one operation of every argument kind.
class LoaderProbe : public Component {
public:
    // The initial values matter: a test that leaves a field out of its JSON expects to find them
    // here unchanged.
    int count = 0;
    float speed = 0;
    double precise = 0;
    bool flag = false;
    std::string label;
    Vec2 size{0, 0};
    Vec3 offset{0, 0, 0};
    Color tint = Color::white();
    Ref<Object> target;
    Ref<Text> caption;
    MaterialRef paint;
    SpriteRef picture;
    AudioClipRef sound;
    AnimationCurve curve;
    OpBinding action;
    std::vector<int> prices;
    std::vector<Ref<Object>> items;

    // Call log in order of arrival, each entry being the operation's kind and, where it takes one,
    // its argument. Comparing the whole vector shows both that the right overload of argument
    // arrived and that nothing else was called.
    std::vector<std::string> calls;
    void Plain() { calls.push_back("Plain"); }
    void Set_Int(int v) { calls.push_back("Int " + std::to_string(v)); }
    // Goes through a stream because std::to_string would pad to six decimals: 2.5 is logged as
    // "Float 2.5" and 2 as "Float 2", which is what the binding cases expect.
    void Set_Float(float v) {
        std::ostringstream s;
        s << "Float " << v;
        calls.push_back(s.str());
    }
    void Set_Bool(bool v) { calls.push_back(v ? "Bool true" : "Bool false"); }
    void Set_String(std::string v) { calls.push_back("String " + v); }
    // Logs the full path, not the name, so a binding that wrote just "Panel" can be shown to have
    // reached "Canvas/Panel". An empty reference is logged as "none" and is not dereferenced.
    void Set_Object(Ref<Object> v) { calls.push_back("Object " + (v ? v->path() : "none")); }

    // The strings are the keys that scene JSON uses, and error messages quote them too. Renaming
    // one here means changing the literals in the tests below.
    static void bind(Binder<LoaderProbe>& b) {
        b.field("count", &LoaderProbe::count)
            .field("speed", &LoaderProbe::speed)
            .field("precise", &LoaderProbe::precise)
            .field("flag", &LoaderProbe::flag)
            .field("label", &LoaderProbe::label)
            .field("size", &LoaderProbe::size)
            .field("offset", &LoaderProbe::offset)
            .field("tint", &LoaderProbe::tint)
            .field("target", &LoaderProbe::target)
            .field("caption", &LoaderProbe::caption)
            .field("paint", &LoaderProbe::paint)
            .field("picture", &LoaderProbe::picture)
            .field("sound", &LoaderProbe::sound)
            .field("curve", &LoaderProbe::curve)
            .field("action", &LoaderProbe::action)
            .field("prices", &LoaderProbe::prices)
            .field("items", &LoaderProbe::items)
            .op("Plain", &LoaderProbe::Plain)
            .op("Set_Int", &LoaderProbe::Set_Int)
            .op("Set_Float", &LoaderProbe::Set_Float)
            .op("Set_Bool", &LoaderProbe::Set_Bool)
            .op("Set_String", &LoaderProbe::Set_String)
            .op("Set_Object", &LoaderProbe::Set_Object)
            .validate([](LoaderProbe& p) -> std::string {
                // An empty text accepts the component and any other text refuses it. Three prices
                // pass; the four in the RefusedByValidation case make the load fail with this
                // message.
                return p.prices.size() > 3 ? "prices holds at most 3 entries" : "";
            });
    }
};
QV_COMPONENT(LoaderProbe);

// Writes "leaves" prefab instances of "Crate" under its object, named Leaf0, Leaf1, ...
class Grower : public Component {
public:
    // Bound as an ordinary field, yet the generator reads the same value from the JSON and not
    // from this member.
    int leaves = 0;
    static void bind(Binder<Grower>& b) {
        b.field("leaves", &Grower::leaves)
            .generates([](json& node, const json& fields, const GenerateContext& ctx) {
                // A missing key counts as 0, so nothing is generated and the node gets no
                // "children" key from here.
                const int n = fields.value("leaves", 0);
                // Without this check a negative count would pass unnoticed, since the loop below
                // would simply run zero times.
                if (n < 0) ctx.fail("leaves", "cannot be negative");
                // Appends after children the node already has, and the first push turns an absent
                // "children" into a list. With leaves = 2 the node gains Leaf0 and Leaf1. A
                // content set that uses this component with a positive count needs a prefab named
                // "Crate".
                for (int i = 0; i < n; ++i)
                    node["children"].push_back(
                        {{"prefab", "Crate"}, {"name", "Leaf" + std::to_string(i)}});
            });
    }
};
QV_COMPONENT(Grower);

// Takes its argument by value, so the caller's JSON is left alone. probe({}) passes a null value,
// which the subscript turns into an object holding only "type".
json probe(json fields) {
    fields["type"] = "LoaderProbe";
    return fields;
}

// Base of nearly all suites here. GoogleTest builds a new instance for each test, so prefabs,
// assets and live objects do not carry over from one test to the next.
class SceneLoaderTest : public ::testing::Test {
protected:
    // The runtime is made from the content's options, so the content comes first. The assets are
    // added before any test loads a scene because fields such as "paint" and "sound" name them. No
    // material called "Gold" is added, and the MissingAsset case depends on that.
    SceneLoaderTest() {
        content_.build_list({"Test"});
        rt_ = std::make_unique<Runtime>(content_.options());
        rt_->assets().add_material({"Chrome", Color{0.8f, 0.8f, 0.8f, 1}});
        rt_->assets().add_sprite({"Flag", Color::white(), "flag.png"});
        rt_->assets().add_clip({"Siren", "", 2.5f, "siren"});
        // The keys are (0, 0) and (1, 2), so evaluating at 1 gives 2, which no default or identity
        // curve would be mistaken for.
        rt_->assets().add_curve("Pop", AnimationCurve{{{0, 0}, {1, 2}}});
    }

    // Wraps the list in the {"objects": [...]} shape of a scene file. The path is a label for JSON
    // that is already in memory; the error tests expect messages to start with it. The scene is
    // returned without being entered.
    std::unique_ptr<Scene> load(const json& objects) {
        return rt_->loader().load_json({{"objects", objects}}, "scenes/Test.json", "Test");
    }
    // Loads and brings the scene up, for checks that need a live scene.
    void enter(const json& objects) { rt_->enter_scene(load(objects)); }
    // Fails loudly with the path when no object is there, instead of crashing on a null pointer.
    // The object must carry a LoaderProbe, as the component is dereferenced without a test.
    LoaderProbe& probe_on(const std::string& path) {
        Object* o = rt_->find_object(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o->get_component<LoaderProbe>();
    }

    // Declared ahead of the runtime so that it is destroyed after it; members are torn down in
    // reverse order.
    engine_test::ContentFixture content_;
    std::unique_ptr<Runtime> rt_;
};

// Sets each bound field except "action", which the binding tests cover. "Holder" comes before
// "Other" in the list and still refers to it, so references have to be resolved once later objects
// are known. "enabled" is accepted although the probe does not bind it.
TEST_F(SceneLoaderTest, FieldsAreFilledByTheirExactNames) {
    enter({{{"name", "Holder"},
            {"components",
             {probe({{"count", -3},
                     {"speed", 2.5},
                     {"precise", 0.1},
                     {"flag", true},
                     {"label", "Garage"},
                     {"size", {300, 250}},
                     {"offset", {1, 2, 3}},
                     {"tint", "#ff000080"},
                     {"target", "Other"},
                     {"caption", "Other"},
                     {"paint", "Chrome"},
                     {"picture", "Flag"},
                     {"sound", "Siren"},
                     {"curve", "Pop"},
                     {"prices", {100, 200}},
                     {"items", {"Other", "Holder"}},
                     {"enabled", false}})}}},
           {{"name", "Other"}, {"components", {{{"type", "Text"}, {"text", "Coins: 0"}}}}}});
    LoaderProbe& p = probe_on("Holder");
    EXPECT_EQ(p.count, -3);
    EXPECT_FLOAT_EQ(p.speed, 2.5f);
    // Compared as a double on purpose: 0.1 that had passed through a float would be about 1.5e-9
    // off and fail here.
    EXPECT_DOUBLE_EQ(p.precise, 0.1);
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.label, "Garage");
    EXPECT_EQ(p.size, Vec2(300, 250));
    EXPECT_EQ(p.offset, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(p.tint.r, 1.f);
    EXPECT_FLOAT_EQ(p.tint.g, 0.f);
    // The last two hex digits of "#ff000080" are the alpha: 0x80 is 128, so 128 / 255, about
    // 0.502.
    EXPECT_NEAR(p.tint.a, 128 / 255.f, 1e-6);
    EXPECT_EQ(p.target.get(), rt_->find_object("Other"));
    // "caption" and "target" both name "Other", but a Ref<Text> has to end up on that object's
    // Text component rather than on the object. ASSERT stops the test before an empty reference is
    // followed.
    ASSERT_TRUE(p.caption);
    EXPECT_EQ(p.caption->text, "Coins: 0");
    ASSERT_TRUE(p.paint);
    EXPECT_EQ(p.paint->name, "Chrome");
    ASSERT_TRUE(p.picture);
    EXPECT_EQ(p.picture->image, "flag.png");
    ASSERT_TRUE(p.sound);
    EXPECT_FLOAT_EQ(p.sound->length, 2.5f);
    EXPECT_FLOAT_EQ(p.curve.evaluate(1), 2.f);
    EXPECT_EQ(p.prices, (std::vector<int>{100, 200}));
    ASSERT_EQ(p.items.size(), 2u);
    // An entry may name the very object that holds the component.
    EXPECT_EQ(p.items[1].get(), rt_->find_object("Holder"));
    EXPECT_FALSE(p.enabled());
}

// A null reference is a legal way to say "none" and must not be reported as a name that matches no
// object. Keys left out, here "count" and "enabled", leave 0 and true in place.
TEST_F(SceneLoaderTest, AbsentFieldsKeepTheirDefaultsAndNullReferencesStayEmpty) {
    enter({{{"name", "Holder"}, {"components", {probe({{"target", nullptr}, {"paint", ""}})}}}});
    LoaderProbe& p = probe_on("Holder");
    EXPECT_EQ(p.count, 0);
    EXPECT_TRUE(p.target.empty());
    EXPECT_EQ(p.paint, nullptr);
    EXPECT_TRUE(p.enabled());
}

// One way of writing a reference and the full path of the object it must lead to.
struct RefCase {
    std::string ref;
    std::string resolves_to;
    // GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
    // output, in place of a dump of bytes.
    friend void PrintTo(const RefCase& c, std::ostream* os) { *os << '"' << c.ref << '"'; }
};

class SceneReferenceTest : public SceneLoaderTest, public ::testing::WithParamInterface<RefCase> {};

// The reference sits on Root/Middle/Self, and relative forms start there. "../../Unique" climbs
// from Self to Middle and then to Root, and goes down to Root/Unique. "Deep" has no slash and is
// found by name alone, which works because one object in the tree has that name.
TEST_P(SceneReferenceTest, AReferenceNamesItsObjectByPathNameOrRelativePath) {
    enter({{{"name", "Root"},
            {"children",
             {{{"name", "Middle"},
               {"children",
                {{{"name", "Self"},
                  {"components", {probe({{"target", GetParam().ref}})}},
                  {"children", {{{"name", "Kid"}}}}},
                 {{"name", "Sibling"}, {"children", {{{"name", "Deep"}}}}}}}},
              {{"name", "Unique"}}}}},
           {{"name", "Other"}}});
    Object* got = probe_on("Root/Middle/Self").target.get();
    // Has to be an ASSERT, since the next line follows the pointer.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->path(), GetParam().resolves_to);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SceneReferenceTest,
    ::testing::Values(RefCase{"Other", "Other"},
                      RefCase{"Root/Middle/Sibling/Deep", "Root/Middle/Sibling/Deep"},
                      RefCase{"Deep", "Root/Middle/Sibling/Deep"}, RefCase{"Unique", "Root/Unique"},
                      RefCase{".", "Root/Middle/Self"}, RefCase{"./Kid", "Root/Middle/Self/Kid"},
                      RefCase{"..", "Root/Middle"}, RefCase{"../Sibling", "Root/Middle/Sibling"},
                      RefCase{"../Sibling/Deep", "Root/Middle/Sibling/Deep"},
                      RefCase{"../../Unique", "Root/Unique"}));

// Places the same prefab with overrides, without them, nested in another prefab and spawned at run
// time. The plain instance stands after the changed one in the scene, so a change that leaked into
// the prefab would show up in it.
TEST_F(SceneLoaderTest, APrefabInstanceTakesItsOverridesAndLeavesThePrefabAlone) {
    content_.prefab(
        "Crate", {{"name", "Crate"},
                  {"components", {probe({{"count", 1}, {"label", "crate"}, {"target", "./Lid"}})}},
                  {"children",
                   {{{"name", "Lid"}, {"components", {{{"type", "Text"}, {"text", "lid"}}}}},
                    {{"name", "Body"}, {"components", {probe({{"count", 5}})}}}}}});
    // Gives the Crate a second level: its children are reached as Stack/Inner/Body.
    content_.prefab("Stack",
                    {{"name", "Stack"}, {"children", {{{"prefab", "Crate"}, {"name", "Inner"}}}}});
    enter({{{"prefab", "Crate"},
            {"name", "Crate A"},
            {"position", {1, 2, 3}},
            {"components", {probe({{"count", 7}})}},
            {"overrides",
             {{"Lid", {{"components", {{{"type", "Text"}, {"text", "open"}}}}}},
              {"Body", {{"active", false}}}}},
            {"children", {{{"name", "Extra"}}}}},
           {{"prefab", "Crate"}},
           {{"prefab", "Stack"}}});

    LoaderProbe& a = probe_on("Crate A");
    // Components merge field by field: the instance sets "count" to 7 and says nothing of "label",
    // so the prefab's "crate" survives beside it.
    EXPECT_EQ(a.count, 7);
    EXPECT_EQ(a.label, "crate");
    EXPECT_EQ(a.target.get(), rt_->find_object("Crate A/Lid"));  // relative to the instance
    EXPECT_EQ(rt_->find_object("Crate A/Lid")->get_component<Text>()->text, "open");
    EXPECT_FALSE(rt_->find_object("Crate A/Body")->active_self());
    EXPECT_NE(rt_->find_object("Crate A/Extra"), nullptr);
    EXPECT_EQ(rt_->find_object("Crate A")->transform().position(), Vec3(1, 2, 3));

    // An instance without a name takes the prefab's own, hence the path "Crate".
    LoaderProbe& plain = probe_on("Crate");
    EXPECT_EQ(plain.count, 1);
    EXPECT_EQ(plain.target.get(), rt_->find_object("Crate/Lid"));
    EXPECT_EQ(rt_->find_object("Crate/Lid")->get_component<Text>()->text, "lid");
    EXPECT_TRUE(rt_->find_object("Crate/Body")->active_self());
    EXPECT_EQ(probe_on("Stack/Inner/Body").count, 5);

    // The scene already has a root called "Crate", so a lookup by path could find the wrong Lid.
    // The check goes through the spawned object itself: its "./Lid" must lead to its own child.
    Object& spawned = rt_->instantiate("Crate");
    EXPECT_EQ(spawned.get_component<LoaderProbe>()->target.get(), spawned.child("Lid"));
    EXPECT_TRUE(spawned.active_in_hierarchy());
}

// An override may rename the child it lands on, and a deeper path still finds that child's own
// children by the prefab's names, whatever order the paths are written in.
TEST_F(SceneLoaderTest, AnOverrideRenamesItsChildAndDeeperPathsStillReachBelowIt) {
    // "Label" lies two prefabs deep: Panel holds "Buy", an instance of Tag, and Tag holds "Label".
    // The second override therefore has to pass through a child that the first one renames.
    content_.prefab("Tag", {{"name", "Tag"},
                            {"children",
                             {{{"name", "Label"}, {"components", {{{"type", "Text"}, {"text", ""}}}}}}}});
    content_.prefab("Panel", {{"name", "Panel"}, {"children", {{{"prefab", "Tag"}, {"name", "Buy"}}}}});
    enter({{{"prefab", "Panel"},
            {"name", "UAE"},
            {"overrides",
             {{"Buy", {{"name", "UAEBuyButton"}}},
              {"Buy/Label", {{"components", {{{"type", "Text"}, {"text", "Buy for 3000"}}}}}}}}}});
    // The rename replaces the name and does not add a second child, so the old path must lead
    // nowhere while the label is found under the new one.
    EXPECT_EQ(rt_->find_object("UAE/Buy"), nullptr);
    Object* label = rt_->find_object("UAE/UAEBuyButton/Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_component<Text>()->text, "Buy for 3000");
}

// An override may land on a child that is itself a prefab instance: its components and keys
// reach that child, and the other instances of the inner prefab stay as they were.
TEST_F(SceneLoaderTest, AnOverrideReachesAChildThatIsItselfAPrefabInstance) {
    // Post is the inner prefab, and Corner places it twice. Overriding "Sign" while "Other" stays
    // untouched shows that the two instances do not share what they were built from.
    content_.prefab("Post", {{"name", "Post"}, {"components", {{{"type", "Text"}, {"text", "post"}}}}});
    content_.prefab("Corner", {{"name", "Corner"},
                               {"children",
                                {{{"prefab", "Post"}, {"name", "Sign"}},
                                 {{"prefab", "Post"}, {"name", "Other"}}}}});
    // Two overrides that differ in one key: this one gives components alone, while the copy below
    // adds "tag". They are meant to go through different ways of building the child and must give
    // the same text.
    const json stop = {{"components", {{{"type", "Text"}, {"text", "stop"}}}}};
    json tagged = stop;
    tagged["tag"] = "Stop";
    // Holds the override inside a prefab, so it is applied while Street is expanded and not by the
    // scene's own JSON.
    content_.prefab("Street", {{"name", "Street"},
                               {"children", {{{"prefab", "Corner"}, {"overrides", {{"Sign", stop}}}}}}});
    enter({{{"prefab", "Corner"}, {"overrides", {{"Sign", tagged}}}},
           {{"prefab", "Corner"}, {"name", "Quick"}, {"overrides", {{"Sign", stop}}}},
           {{"prefab", "Street"}},
           {{"prefab", "Corner"}, {"name", "Plain"}}});

    Object* sign = rt_->find_object("Corner/Sign");
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->get_component<Text>()->text, "stop");
    // Exactly one Text: the override has to merge into the component that Post already gives the
    // child, not add another beside it.
    EXPECT_EQ(sign->get_components<Text>().size(), 1u);
    EXPECT_EQ(sign->tag, "Stop");
    EXPECT_EQ(rt_->find_object("Corner/Other")->get_component<Text>()->text, "post");
    // Only components given: the quick way, in a scene and inside a prefab.
    for (const char* path : {"Quick/Sign", "Street/Corner/Sign"}) {
        SCOPED_TRACE(path);
        Object* quick = rt_->find_object(path);
        ASSERT_NE(quick, nullptr);
        ASSERT_EQ(quick->get_components<Text>().size(), 1u);
        EXPECT_EQ(quick->get_component<Text>()->text, "stop");
    }
    EXPECT_EQ(rt_->find_object("Plain/Sign")->get_component<Text>()->text, "post");
}

// An instance that only gives components to its root and direct children is built without a
// merged copy of its prefab, in a scene or inside a prefab; what it builds is what merging builds.
TEST_F(SceneLoaderTest, AnInstanceMergesTheComponentsItGivesItselfAndItsChildren) {
    // Shaped to make matching hard: Shade has two components of one type, and two children share
    // the name "Bulb", of which just the first has a probe.
    content_.prefab("Lamp", {{"name", "Lamp"},
                             {"children",
                              {{{"name", "Shade"},
                                {"components",
                                 {{{"type", "Text"}, {"text", "a"}},
                                  {{"type", "Text"}, {"text", "b"}}}}},
                               {{"name", "Bulb"}, {"components", {probe({{"count", 1}})}}},
                               {{"name", "Bulb"}}}}});
    // Components of one type pair up in order. The first Text entry gives no text and only holds
    // the place, so "a" stays; the second turns "b" into "B". The probe meant for "Bulb" goes to
    // the later child of that name, which had none and so gains one with count 9.
    const json recolour = {
        {"Shade", {{"components", {{{"type", "Text"}}, {{"type", "Text"}, {"text", "B"}}}}}},
        {"Bulb", {{"components", {probe({{"count", 9}})}}}}};
    const json own = {{{"type", "Text"}, {"text", "lamp"}}};
    // "Quick" and "Full" ask for the same result, apart from the tag that pushes "Full" onto the
    // other route. "Plain" comes last and would show anything the first two had changed in the
    // shared prefab.
    content_.prefab("Street",
                    {{"name", "Street"},
                     {"children",
                      {{{"prefab", "Lamp"},
                        {"name", "Quick"},
                        {"components", own},
                        {"overrides", recolour}},
                       // a key beyond components: merged the full way
                       {{"prefab", "Lamp"},
                        {"name", "Full"},
                        {"components", own},
                        {"overrides", {{"Shade", recolour["Shade"]},
                                       {"Bulb", {{"components", recolour["Bulb"]["components"]},
                                                 {"tag", "Lit"}}}}}},
                       {{"prefab", "Lamp"}, {"name", "Plain"}}}}});
    enter({{{"prefab", "Street"}},
           {{"prefab", "Lamp"}, {"name", "Scene"}, {"components", own}, {"overrides", recolour}}});

    // Texts in component order, so a swap of two components of the same type is noticed as well.
    auto texts = [&](const std::string& path) {
        std::vector<std::string> out;
        for (Text* t : rt_->find_object(path)->get_components<Text>()) out.push_back(t->text);
        return out;
    };
    // Walks the children because a path such as "Scene/Bulb" cannot tell two children of the same
    // name apart.
    auto bulb_counts = [&](const std::string& lamp) {
        std::vector<int> out;  // -1: no probe
        for (auto& ch : rt_->find_object(lamp)->children())
            if (ch->name == "Bulb") {
                auto* p = ch->get_component<LoaderProbe>();
                out.push_back(p ? p->count : -1);
            }
        return out;
    };
    // One set of expectations for both routes and for scene and prefab; the trace names the lamp
    // that failed.
    for (const char* lamp : {"Street/Quick", "Street/Full", "Scene"}) {
        SCOPED_TRACE(lamp);
        EXPECT_EQ(texts(lamp), (std::vector<std::string>{"lamp"}));
        EXPECT_EQ(texts(std::string(lamp) + "/Shade"), (std::vector<std::string>{"a", "B"}));
        EXPECT_EQ(bulb_counts(lamp), (std::vector<int>{1, 9}));  // the last of the name
    }
    EXPECT_EQ(texts("Street/Plain"), (std::vector<std::string>{}));
    EXPECT_EQ(texts("Street/Plain/Shade"), (std::vector<std::string>{"a", "b"}));
    // The second Bulb still has no probe here, so the 9 given to the other lamps was not written
    // into the prefab.
    EXPECT_EQ(bulb_counts("Street/Plain"), (std::vector<int>{1, -1}));
}

// Three crates under one parent: the first replaces most keys, the second only name and position,
// the third none. What an instance leaves out has to come from the prefab, and not from the
// sibling built before it.
TEST_F(SceneLoaderTest, PlacedInstancesOfOnePrefabKeepTheirOwnNameAndTransform) {
    content_.prefab("Crate", {{"name", "Crate"},
                              {"tag", "Box"},
                              {"position", {9, 9, 9}},
                              {"components", {probe({{"count", 1}, {"target", "./Lid"}})}},
                              {"children", {{{"name", "Lid"}}}}});
    enter({{{"name", "Yard"},
            {"children",
             {{{"prefab", "Crate"},
               {"name", "Left"},
               {"tag", "Cargo"},
               {"active", false},
               {"position", {1, 2, 3}},
               {"scale", {2, 2, 2}}},
              {{"prefab", "Crate"}, {"name", "Right"}, {"position", {4, 5, 6}}},
              {{"prefab", "Crate"}}}}}});

    Object* left = rt_->find_object("Yard/Left");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->tag, "Cargo");
    EXPECT_FALSE(left->active_self());
    // Local values are checked because these are the numbers written in the JSON, relative to
    // Yard.
    EXPECT_EQ(left->transform().local_position(), Vec3(1, 2, 3));
    EXPECT_EQ(left->transform().local_scale(), Vec3(2, 2, 2));
    Object* right = rt_->find_object("Yard/Right");
    ASSERT_NE(right, nullptr);
    // "Left" changed the tag and was switched off; "Right" must still have the prefab's tag and be
    // active.
    EXPECT_EQ(right->tag, "Box");
    EXPECT_TRUE(right->active_self());
    EXPECT_EQ(right->transform().local_position(), Vec3(4, 5, 6));
    // "./Lid" was written once in the prefab but has to lead to this instance's own Lid, not to
    // the one under Left.
    EXPECT_EQ(probe_on("Yard/Right").target.get(), rt_->find_object("Yard/Right/Lid"));
    // The instance with no keys of its own shows the prefab's position, and its name.
    EXPECT_EQ(rt_->find_object("Yard/Crate")->transform().local_position(), Vec3(9, 9, 9));
}

// One operation, the argument the binding gives it, and the text expected in the log. A null
// argument stands for a binding with no "arg" at all.
struct BindingCase {
    std::string op;
    json arg;
    std::string call;  // what the receiver records
    friend void PrintTo(const BindingCase& c, std::ostream* os) {
        *os << c.op << " " << c.arg.dump();
    }
};

class ButtonBindingTest : public SceneLoaderTest,
                          public ::testing::WithParamInterface<BindingCase> {};

TEST_P(ButtonBindingTest, AClickCallsTheBoundOperationWithItsArgument) {
    json binding = {{"target", "Receiver"}, {"component", "LoaderProbe"}, {"op", GetParam().op}};
    // The key is left out for a null argument instead of being written as null, because "Plain"
    // takes none.
    if (!GetParam().arg.is_null()) binding["arg"] = GetParam().arg;
    enter({{{"name", "Button"}, {"components", {{{"type", "Button"}, {"onClick", {binding}}}}}},
           {{"name", "Receiver"}, {"components", {probe({})}}},
           {{"name", "Canvas"}, {"children", {{{"name", "Panel"}}}}}});
    // click() has to report that it was taken; the next check then compares the whole log, so one
    // click must lead to one call.
    ASSERT_TRUE(rt_->find_object("Button")->get_component<Button>()->click());
    EXPECT_EQ(probe_on("Receiver").calls, (std::vector<std::string>{GetParam().call}));
}

// A whole number is accepted for a float operation: 2 arrives as "Float 2". "Settings" names no
// object here and passes as text, while "Panel" is resolved for the object operation and logged by
// its full path.
INSTANTIATE_TEST_SUITE_P(
    ArgumentKinds, ButtonBindingTest,
    ::testing::Values(BindingCase{"Plain", nullptr, "Plain"}, BindingCase{"Set_Int", 3, "Int 3"},
                      BindingCase{"Set_Float", 2.5, "Float 2.5"},
                      BindingCase{"Set_Float", 2, "Float 2"},
                      BindingCase{"Set_Bool", true, "Bool true"},
                      BindingCase{"Set_String", "Settings", "String Settings"},
                      BindingCase{"Set_Object", "Canvas/Panel", "Object Canvas/Panel"},
                      BindingCase{"Set_Object", "Panel", "Object Canvas/Panel"}));

// With "GameObject" as the component, a binding acts on the object itself, so the target needs no
// component of its own.
TEST_F(SceneLoaderTest, ABindingShowsHidesOrDestroysAnObject) {
    auto binding = [](const std::string& target, const std::string& op, json arg) {
        json b = {{"target", target}, {"component", "GameObject"}, {"op", op}};
        if (!arg.is_null()) b["arg"] = arg;
        return b;
    };
    // Panel starts inactive, so the click on "Show" makes a visible change, and the bindings have
    // to find their target although it is hidden.
    enter({{{"name", "Show"},
            {"components",
             {{{"type", "Button"}, {"onClick", {binding("Panel", "SetActive", true)}}}}}},
           {{"name", "Hide"},
            {"components",
             {{{"type", "Button"}, {"onClick", {binding("Panel", "SetActive", false)}}}}}},
           {{"name", "Remove"},
            {"components",
             {{{"type", "Button"}, {"onClick", {binding("Panel", "Destroy", nullptr)}}}}}},
           {{"name", "Panel"}, {"active", false}}});
    auto click = [&](const char* name) {
        rt_->find_object(name)->get_component<Button>()->click();
    };
    // Held across show and hide, which do not replace the object. It must not be used once the
    // object is destroyed, so the last check looks the path up again.
    Object* panel = rt_->find_object("Panel");
    click("Show");
    EXPECT_TRUE(panel->active_in_hierarchy());
    click("Hide");
    EXPECT_FALSE(panel->active_in_hierarchy());
    click("Remove");
    // The object is looked for after a frame has run, so the test does not ask that it be gone the
    // moment the click returns.
    rt_->frame(1.0 / 60);
    EXPECT_EQ(rt_->find_object("Panel"), nullptr);
}

// Refuses for one reason at a time: first not interactable while visible, then interactable but
// inactive. Only when both are put right does the click count, and the single logged call shows
// that the refused ones never reached the receiver.
TEST_F(SceneLoaderTest, AButtonTakesNoClickWhileHiddenOrNotInteractable) {
    enter({{{"name", "Button"},
            {"components",
             {{{"type", "Button"},
               {"interactable", false},
               {"onClick",
                {{{"target", "Receiver"}, {"component", "LoaderProbe"}, {"op", "Plain"}}}}}}}},
           {{"name", "Receiver"}, {"components", {probe({})}}}});
    Button* button = rt_->find_object("Button")->get_component<Button>();
    EXPECT_FALSE(button->click());
    button->interactable = true;
    button->object().set_active(false);
    EXPECT_FALSE(button->click());
    button->object().set_active(true);
    EXPECT_TRUE(button->click());
    EXPECT_EQ(probe_on("Receiver").calls.size(), 1u);
}

// "name" becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. "mentions" are pieces the message must contain; their order is not checked.
struct ErrorCase {
    std::string name;
    std::vector<json> objects;  // not a json: a braced json of one json is that json under clang
    std::vector<std::string> mentions;
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class SceneErrorTest : public SceneLoaderTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(SceneErrorTest, NamesTheFileObjectComponentAndField) {
    // Used by the cases that place or override an instance; "Lid" is its one child, which makes
    // "Nope" a child that does not exist.
    content_.prefab("Crate", {{"name", "Crate"}, {"children", {{{"name", "Lid"}}}}});
    try {
        // Only loads: the fault has to surface while the scene is being built, before it is
        // entered. If nothing is thrown, the next line fails the test. An exception of another
        // type is not caught here and fails it too.
        load(GetParam().objects);
        FAIL() << "the scene loaded";
    } catch (const SceneError& e) {
        std::string msg = e.what();
        // The file comes first in each message, so the cases list only what follows it.
        EXPECT_TRUE(msg.starts_with("scenes/Test.json: ")) << msg;
        for (auto& m : GetParam().mentions)
            EXPECT_NE(msg.find(m), std::string::npos) << "'" << m << "' not in: " << msg;
    }
}

// A vector parameter keeps car({probe(...)}) a list of one component, where a json parameter could
// take the braces as the component itself.
json car(std::vector<json> components) {
    return {{"name", "Car"}, {"components", std::move(components)}};
}
// The default target "." is the object that holds the binding. A null argument leaves "arg" out,
// which matters for cases where the operation or target is the fault and the argument must not be.
json binding_to(const std::string& op, json arg, const std::string& target = ".") {
    json b = {{"target", target}, {"component", "LoaderProbe"}, {"op", op}};
    if (!arg.is_null()) b["arg"] = arg;
    return b;
}

// Each case carries one fault, so the message can be tied to it. 5000000000 is whole but beyond a
// 32-bit int's 2147483647, and 1.5 fits but is not whole. "Sh*" does match Shed, which has no
// LoaderProbe, so a pattern has to match objects that can take the call. An instance whose name is
// a number cannot be named, so its parent Yard is. The lambda at the end turns the case's name
// into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Faults, SceneErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownField",
                  {car({probe({{"cuont", 1}})})},
                  {"object 'Car'", "component 'LoaderProbe'", "field 'cuont'", "unknown field"}},
        ErrorCase{"UnknownType",
                  {car({{{"type", "LoderProbe"}}})},
                  {"object 'Car'", "unknown component type 'LoderProbe'"}},
        ErrorCase{
            "TextForAnInteger",
            {car({probe({{"count", "three"}})})},
            {"object 'Car'", "component 'LoaderProbe'", "field 'count'", "expected an integer"}},
        ErrorCase{"IntegerOutOfRange",
                  {car({probe({{"count", 5000000000LL}})})},
                  {"field 'count'", "out of range"}},
        ErrorCase{"FractionForAnInteger", {car({probe({{"count", 1.5}})})}, {"field 'count'"}},
        ErrorCase{
            "ShortVector", {car({probe({{"offset", {1, 2}}})})}, {"field 'offset'", "[x, y, z]"}},
        ErrorCase{"BadColour", {car({probe({{"tint", "red"}})})}, {"field 'tint'", "colour"}},
        ErrorCase{"BadListEntry", {car({probe({{"prices", {1, "two"}}})})}, {"field 'prices'"}},
        ErrorCase{"MissingReference",
                  {car({probe({{"target", "Nowhere"}})})},
                  {"object 'Car'", "field 'target'", "'Nowhere' names no object"}},
        ErrorCase{"AmbiguousReference",
                  {car({probe({{"target", "Twin"}})}), {{"name", "Twin"}}, {{"name", "Twin"}}},
                  {"field 'target'", "ambiguous", "use a path"}},
        ErrorCase{"ClimbingAboveTheTop",
                  {car({probe({{"target", "../.."}})})},
                  {"field 'target'", "climbs above"}},
        ErrorCase{"ComponentReferenceWithoutTheComponent",
                  {car({probe({{"caption", "Car"}})})},
                  {"field 'caption'", "no component of the referenced type"}},
        ErrorCase{"MissingAsset",
                  {car({probe({{"paint", "Gold"}})})},
                  {"field 'paint'", "no material named 'Gold'"}},
        ErrorCase{"UnknownOperation",
                  {car({probe({{"action", binding_to("Nope", nullptr)}})})},
                  {"field 'action'", "LoaderProbe has no public operation 'Nope'"}},
        ErrorCase{"WrongArgumentKind",
                  {car({probe({{"action", binding_to("Set_Int", "x")}})})},
                  {"field 'action'", "Set_Int", "takes int"}},
        ErrorCase{"ArgumentForAPlainOperation",
                  {car({probe({{"action", binding_to("Plain", 1)}})})},
                  {"field 'action'", "takes none"}},
        ErrorCase{"BindingTargetWithoutTheComponent",
                  {car({probe({{"action", binding_to("Plain", nullptr, "Other")}})}),
                   {{"name", "Other"}}},
                  {"field 'action'", "has no LoaderProbe"}},
        ErrorCase{"UnknownBindingKey",
                  {car({probe({{"action", {{"target", "."}, {"method", "Plain"}}}})})},
                  {"field 'action'", "unknown key 'method'"}},
        ErrorCase{"UnknownObjectKey",
                  {{{"name", "Car"}, {"colour", 1}}},
                  {"object 'Car'", "unknown key 'colour'"}},
        ErrorCase{"BadActiveFlag", {{{"name", "Car"}, {"active", "yes"}}}, {"object 'Car'"}},
        ErrorCase{"ErrorInAChild",
                  {{{"name", "Car"},
                    {"children", {{{"name", "Wheel"}, {"components", {probe({{"flag", 1}})}}}}}}},
                  {"object 'Car/Wheel'", "field 'flag'", "expected true or false"}},
        ErrorCase{"BadEnabledFlag", {car({probe({{"enabled", 1}})})}, {"field 'enabled'"}},
        ErrorCase{"UnknownMesh",
                  {car({{{"type", "MeshRenderer"}, {"mesh", "cone"}}})},
                  {"object 'Car'", "component 'MeshRenderer'", "field 'mesh'", "no mesh named 'cone'"}},
        ErrorCase{"RefusedByValidation",
                  {car({probe({{"prices", {1, 2, 3, 4}}})})},
                  {"object 'Car'", "component 'LoaderProbe'", "at most 3"}},
        ErrorCase{"MissingPrefab", {{{"prefab", "Ghost"}}}, {"no prefab named 'Ghost'"}},
        ErrorCase{"PrefabNameWithAPath", {{{"prefab", "../secrets"}}}, {"bad prefab name"}},
        ErrorCase{"PrefabNameClimbingOutOfItsFolder",
                  {{{"prefab", "levels/../../secrets"}}},
                  {"bad prefab name"}},
        ErrorCase{"PatternMatchingNothing",
                  {car({probe({{"items", {"Car/Wheel*"}}})})},
                  {"object 'Car'", "field 'items'", "pattern 'Car/Wheel*' matches no object"}},
        ErrorCase{"PatternBindingWithoutTheComponent",
                  {car({probe({{"action", binding_to("Plain", nullptr)}})}),
                   {{"name", "Shed"}},
                   {{"name", "Button"},
                    {"components",
                     {{{"type", "Button"}, {"onClick", {binding_to("Plain", nullptr, "Sh*")}}}}}}},
                  {"object 'Button'", "field 'onClick'", "matches no object with a LoaderProbe"}},
        ErrorCase{"GeneratorRefusingItsField",
                  {{{"name", "Tree"}, {"components", {{{"type", "Grower"}, {"leaves", -1}}}}}},
                  {"object 'Tree'", "component 'Grower'", "field 'leaves'", "cannot be negative"}},
        ErrorCase{"PlacedInstanceWithAShortPosition",
                  {{{"prefab", "Crate"}, {"name", "Box"}, {"position", {1, 2}}}},
                  {"object 'Box'", "'position' is [x, y, z]"}},
        ErrorCase{"PlacedInstanceWithANumberForAName",
                  {{{"name", "Yard"}, {"children", {{{"prefab", "Crate"}, {"name", 5}}}}}},
                  {"object 'Yard'", "\"name\" is a text"}},
        ErrorCase{"OverrideOfAMissingChild",
                  {{{"prefab", "Crate"}, {"overrides", {{"Nope", {{"active", false}}}}}}},
                  {"prefab Crate has no child 'Nope'"}}),
    [](const auto& info) { return info.param.name; });

// Stands apart from the fixture, which adds its assets by hand. Here they come from assets.json,
// and that has to be written before the Runtime is constructed, as it is read then.
TEST(AssetListTest, TheContentFoldersAssetsAreReadAtStart) {
    engine_test::ContentFixture content;
    content.content_.write_json("assets.json",
                                {{"materials", {{"Gold", {{"color", {1, 0.8, 0, 1}}}}}},
                                 {"sprites", {{"Flag", {{"image", "flag.png"}}}}},
                                 {"clips", {{"Siren", {{"length", 2.5}}}}},
                                 {"curves", {{"Pop", {{0, 0}, {1, 2}}}}}});
    Runtime rt(content.options());
    ASSERT_TRUE(rt.assets().material("Gold"));
    EXPECT_FLOAT_EQ(rt.assets().material("Gold")->color.g, 0.8f);
    ASSERT_TRUE(rt.assets().sprite("Flag"));
    EXPECT_EQ(rt.assets().sprite("Flag")->image, "flag.png");
    ASSERT_TRUE(rt.assets().clip("Siren"));
    EXPECT_FLOAT_EQ(rt.assets().clip("Siren")->length, 2.5f);
    // Curves are written as [time, value] pairs: (0, 0) and (1, 2) give 2 at time 1.
    ASSERT_NE(rt.assets().curve("Pop"), nullptr);
    EXPECT_FLOAT_EQ(rt.assets().curve("Pop")->evaluate(1), 2.f);
}

// What a generator writes is built like written objects: prefab instances expand, references and
// patterns reach it, in a scene and inside a prefab alike.
TEST_F(SceneLoaderTest, AGeneratorsObjectsAreBuiltAndPatternsInListsAndBindingsReachThem) {
    // Each leaf is a Crate, so the probe placed here is what lets the leaves receive the button's
    // call.
    content_.prefab("Crate", {{"name", "Crate"}, {"components", {probe({})}}});
    content_.prefab("Orchard",
                    {{"name", "Orchard"}, {"components", {{{"type", "Grower"}, {"leaves", 2}}}}});
    // Three generators run: Tree makes 3 leaves and each of the two Orchards makes 2. The list and
    // the button name leaves that are not written anywhere in this JSON, so patterns have to be
    // matched after generation.
    enter({{{"name", "Tree"}, {"components", {{{"type", "Grower"}, {"leaves", 3}}}}},
           {{"prefab", "Orchard"}},
           {{"prefab", "Orchard"}, {"name", "Second"}},
           car({probe({{"items", {"Tree/Leaf*", "Orchard/*", "Nowhere"}}})}),
           {{"name", "Nowhere"}},
           {{"name", "Button"},
            {"components",
             {{{"type", "Button"}, {"onClick", {binding_to("Plain", nullptr, "*/Leaf1")}}}}}}});
    // Paths are compared instead of pointers, so a failure prints which objects were found.
    std::vector<std::string> items;
    for (auto& o : probe_on("Car").items) items.push_back(o ? o->path() : "none");
    EXPECT_EQ(items, (std::vector<std::string>{"Tree/Leaf0", "Tree/Leaf1", "Tree/Leaf2",
                                               "Orchard/Leaf0", "Orchard/Leaf1", "Nowhere"}));
    EXPECT_NE(rt_->find_object("Second/Leaf1"), nullptr);
    ASSERT_TRUE(rt_->find_object("Button")->get_component<Button>()->click());
    for (const char* leaf : {"Tree/Leaf1", "Orchard/Leaf1", "Second/Leaf1"})
        EXPECT_EQ(probe_on(leaf).calls, (std::vector<std::string>{"Plain"})) << leaf;
    EXPECT_TRUE(probe_on("Tree/Leaf0").calls.empty());
}

// A comma may close a list or an object, so a line is added at the end of a list alone; comments
// are allowed. Texts that look like either stay as written.
TEST_F(SceneLoaderTest, AFileMayCloseAListWithACommaAndHoldComments) {
    // Covers a comma after the last field and after the last object, and both comment styles. The
    // block comment holds a comma and a bracket, and the two names hold ",]" and "//", which a
    // plain text search would damage.
    content_.content_.write("scenes/Commas.json",
                            "{\"objects\": [  // the scene\n"
                            "  {\"name\": \"A,]\"},\n"
                            "  /* a block, ] */ {\"name\": \"B // not a comment\",},\n"
                            "]}\n");
    // Goes through load_file because this leniency concerns the text of a file; the other tests
    // hand over JSON that is already parsed.
    auto scene = rt_->loader().load_file(rt_->scene_file("Commas"), "Commas");
    // Exactly two roots: the comma before the closing bracket must not count as a further, empty
    // entry.
    ASSERT_EQ(scene->roots().size(), 2u);
    EXPECT_EQ(scene->roots()[0]->name, "A,]");
    EXPECT_EQ(scene->roots()[1]->name, "B // not a comment");
}

// A slash in a prefab name is allowed when it leads down into a folder; the error cases refuse
// names that use ".." to climb. The instance's name comes from the scene.
TEST_F(SceneLoaderTest, APrefabMayLiveInAFolder) {
    content_.prefab("levels/Crate", {{"name", "Crate"}, {"components", {probe({{"count", 4}})}}});
    enter({{{"prefab", "levels/Crate"}, {"name", "Box"}}});
    EXPECT_EQ(probe_on("Box").count, 4);
}

// A prefab built on its own (as the content check builds each) that cannot be expanded names its
// own fault once, not a loop through itself; a real loop is still named as one.
TEST_F(SceneLoaderTest, APrefabBuiltOnItsOwnNamesItsOwnFault) {
    // Shed fails on a child prefab that does not exist, while Loop contains itself, so both fail
    // during expansion but for different reasons.
    content_.prefab("Shed", {{"name", "Shed"}, {"children", {{{"prefab", "Ghost"}}}}});
    content_.prefab("Loop", {{"name", "Loop"}, {"children", {{{"prefab", "Loop"}}}}});
    // Gives "built" when nothing is thrown, so an unexpected success fails the checks below with a
    // readable text.
    auto message = [&](const std::string& name) {
        try {
            rt_->loader().build_prefab(name);
        } catch (const SceneError& e) {
            return std::string(e.what());
        }
        return std::string("built");
    };
    const std::string shed = message("Shed");
    // With no scene around it, the message starts with the prefab instead of a file path.
    EXPECT_TRUE(shed.starts_with("prefab Shed: no prefab named 'Ghost'")) << shed;
    EXPECT_EQ(shed.find("cycle"), std::string::npos) << shed;
    // The message spells out the chain of names, and the shortest loop already lists the prefab
    // twice.
    const std::string loop = message("Loop");
    EXPECT_TRUE(loop.starts_with("prefab Loop: prefab cycle: Loop -> Loop")) << loop;
}

TEST_F(SceneLoaderTest, AFileThatCannotBeReadIsNamed) {
    // Three stages of reading can fail: "Missing" is never written, "Bad" stops the parser at the
    // brace that closes an open list, and "Shape" parses well but is a list where an object with
    // "objects" is wanted.
    content_.content_.write("scenes/Bad.json", "{\"objects\": [}");
    content_.content_.write("scenes/Shape.json", "[1, 2]");
    auto message = [&](const std::string& name) {
        try {
            rt_->loader().load_file(rt_->scene_file(name), name);
        } catch (const SceneError& e) {
            return std::string(e.what());
        }
        return std::string("loaded");
    };
    // Searched for inside the message and not at its start, so the folders ahead of the file name
    // do not matter.
    EXPECT_NE(message("Missing").find("Missing.json: cannot read"), std::string::npos);
    EXPECT_NE(message("Bad").find("Bad.json: not valid JSON"), std::string::npos);
    EXPECT_NE(message("Shape").find("Shape.json: a scene is {\"objects\": [...]}"),
              std::string::npos);
}

}  // namespace
}  // namespace qv
