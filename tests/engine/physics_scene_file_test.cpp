/*
 * Checks what the scene loader accepts as physics components. Each bad value is wrapped in a
 * minimal scene document and loaded, and must end in a SceneError whose text names the file and
 * the field. A separate test looks up the component names in the registry.
 */
#include <nlohmann/json.hpp>

#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "tests/engine/physics_test_support.h"
#include "engine/scene/runtime_options.h"

namespace qv::physics_test {
namespace {

struct BadField {
    const char* name;
    nlohmann::json component;
    const char* message;
    friend void PrintTo(const BadField& c, std::ostream* os) { *os << c.name; }
};

class PhysicsSceneFile : public ::testing::TestWithParam<BadField> {};

TEST_P(PhysicsSceneFile, RefusesValuesThatMakeNoBody) {
    Runtime rt;
    const BadField& c = GetParam();
    nlohmann::json doc = {{"objects", {{{"name", "Thing"}, {"components", {c.component}}}}}};
    try {
        rt.loader().load_json(doc, "scenes/Level.json", "Level");
        // Reached only when the load succeeds, which is the failure here. An exception of another
        // type gets past the catch below and fails the test as well.
        FAIL() << "loaded";
    } catch (const SceneError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("scenes/Level.json"), std::string::npos) << what;
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
}

// AxlesSwapped sets two fields and expects frontAxle to be the one named. MisspelledField shows
// that an unknown key is refused and not ignored.
INSTANTIATE_TEST_SUITE_P(
    Components, PhysicsSceneFile,
    ::testing::Values(
        BadField{"FlatBox", {{"type", "BoxCollider"}, {"size", {1, 0, 1}}}, "size"},
        BadField{"NoBall", {{"type", "SphereCollider"}, {"radius", -1}}, "radius"},
        BadField{"FlatRamp", {{"type", "RampCollider"}, {"size", {4, 2, 0}}}, "size"},
        BadField{"Massless", {{"type", "RigidBody"}, {"mass", 0}}, "mass"},
        BadField{
            "TwoWheelDrive", {{"type", "CarController"}, {"driveWheels", "both"}}, "driveWheels"},
        BadField{"AxlesSwapped",
                 {{"type", "CarController"}, {"frontAxle", -1}, {"rearAxle", 1}},
                 "frontAxle"},
        BadField{"NoWheels", {{"type", "CarController"}, {"wheelRadius", 0}}, "wheelRadius"},
        BadField{"MisspelledField",
                 {{"type", "CarController"}, {"maxMotorforce", 10}},
                 "maxMotorforce"}),
    [](const auto& info) { return std::string(info.param.name); });

// Scene files pick a component by this string in "type", so renaming a component breaks the files
// that use the old name.
TEST(PhysicsComponents, AreKnownToSceneFilesByTheirNames) {
    for (const char* name : {"BoxCollider", "SphereCollider", "RampCollider", "RigidBody",
                             "CarController", "TriggerEvents", "CameraFollow"})
        EXPECT_NE(Registry::get().find(std::string(name)), nullptr) << name;
}

}  // namespace
}  // namespace qv::physics_test
