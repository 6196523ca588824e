/*
 * Checks how a class stored under a module and name pair is found and created again. Each test
 * registers a factory, then looks it up with Find or makes an object with Create, and uses
 * dynamic_cast to prove which type came back. Lookups that miss must give null, and a later
 * registration under the same pair must win.
 */
#include "engine/core/class_registry.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct Crate : ClassObject {
    int weight = 3;
};
struct Barrel : ClassObject {};

// Each test registers into a module of its own: the registry is process-wide.

TEST(ClassRegistry, CreatesARegisteredClassByModuleAndName) {
    ClassRegistry::Register<Crate>("test.create", "Crate");
    auto made = ClassRegistry::Create("test.create", "Crate");
    ASSERT_NE(dynamic_cast<Crate*>(made.get()), nullptr);
    EXPECT_EQ(static_cast<Crate*>(made.get())->weight, 3);
    // Each call makes a new object.
    EXPECT_NE(ClassRegistry::Create("test.create", "Crate").get(), made.get());
}

TEST(ClassRegistry, UnknownModulesAndClassesGiveNothing) {
    ClassRegistry::Register<Crate>("test.unknown", "Crate");
    struct Case {
        const char* module;
        const char* className;
    };
    // The misses are a wrong class in a known module, a wrong letter case, a known class in an
    // unknown module, and two empty names.
    for (const Case c : {Case{"test.unknown", "Barrel"}, Case{"test.unknown", "crate"},
                         Case{"test.absent", "Crate"}, Case{"", ""}}) {
        EXPECT_EQ(ClassRegistry::Find(c.module, c.className), nullptr)
            << c.module << "/" << c.className;
        EXPECT_EQ(ClassRegistry::Create(c.module, c.className), nullptr);
    }
    // Find and Create were both asked about the absent module above, and neither may have added it
    // as a side effect.
    EXPECT_TRUE(ClassRegistry::HasModule("test.unknown"));
    EXPECT_FALSE(ClassRegistry::HasModule("test.absent"));
}

TEST(ClassRegistry, TheSameNameInAnotherModuleIsAnotherClass) {
    ClassRegistry::Register<Crate>("test.left", "Thing");
    ClassRegistry::Register<Barrel>("test.right", "Thing");
    EXPECT_NE(dynamic_cast<Crate*>(ClassRegistry::Create("test.left", "Thing").get()), nullptr);
    EXPECT_NE(dynamic_cast<Barrel*>(ClassRegistry::Create("test.right", "Thing").get()), nullptr);
}

TEST(ClassRegistry, RegisteringAgainReplacesTheFactory) {
    ClassRegistry::Register<Crate>("test.replace", "Thing");
    int calls = 0;
    ClassRegistry::Register("test.replace", "Thing", [&calls]() -> std::unique_ptr<ClassObject> {
        ++calls;
        return std::make_unique<Barrel>();
    });
    const ClassRegistry::Factory* factory = ClassRegistry::Find("test.replace", "Thing");
    ASSERT_NE(factory, nullptr);
    EXPECT_NE(dynamic_cast<Barrel*>((*factory)().get()), nullptr);
    // The one call is the explicit (*factory)() above, so registering and finding did not run the
    // factory themselves.
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace engine
