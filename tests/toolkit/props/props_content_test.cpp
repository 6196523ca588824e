// The props as a scene file authors them: every declared field read by name, references
// resolved by object path, and what cannot work refused with the file, the object and
// the field.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/asset.h"
#include "engine/scene/content_build.h"
#include "tests/toolkit/props/props_fixture.h"
#include "toolkit/props/auto_default_animation.h"
#include "toolkit/props/build_manager.h"
#include "toolkit/props/final_part.h"
#include "toolkit/props/floating_stuff.h"
#include "toolkit/props/magnifying_glass.h"
#include "toolkit/props/random_active_child.h"
#include "toolkit/props/random_materals.h"
#include "toolkit/props/reset_position.h"
#include "toolkit/props/rotate_self.h"
#include "toolkit/props/trigger_inn_out.h"
#include "toolkit/props/wheel_agent_rotate.h"

namespace props_test {
namespace {

// The fixture turns a JSON array into live objects through the content builder, the way a scene
// file would be read, and then looks components up by object name. One test loads a scene with
// many props and compares the fields with the authored values; the other loads one bad component
// at a time and inspects the error thrown. No frame is run after a load, so what is compared is
// the loaded data and not what the props later make of it.
class PropsContentTest : public PropsTest {
  protected:
    void Load(const std::string& objects) {
        const nlohmann::json list = nlohmann::json::parse(objects);
        engine::ContentBuilder build(engine::ContentBuilder::Paths::FromSceneRoots);
        // The index i goes in with each object. References are resolved only after this loop, when
        // all the objects of the array have been added, so a field may name its own object, as the
        // Crate's renderer does, or one that stands elsewhere in the list.
        for (size_t i = 0; i < list.size(); ++i) build.AddSceneObject(list[i], "scenes/props", i);
        build.ResolveReferences();
        build.Finish();
    }
    template <class T>
    T& Get(const std::string& object) {
        // A missing object is recorded as a test failure first, with its name. The throw below
        // then ends the test, because a function that returns a reference has nothing to return
        // and cannot use a fatal ASSERT, which needs a void function.
        engine::GameObject* o = world.Find(object);
        EXPECT_NE(o, nullptr) << object;
        T* c = o ? o->GetComponent<T>() : nullptr;
        if (!c) throw std::logic_error("no component on " + object);
        return *c;
    }
};

TEST_F(PropsContentTest, EveryPropReadsEveryFieldItDeclares) {
    Load(R"([
        {"name": "Coin", "components": [{"type": "FloatingStuff", "upDownDistance": 0.5,
            "upDownSpeed": 2, "rotationSpeed": 90, "upDown": false, "oldY": 1}]},
        {"name": "Fan", "components": [{"type": "RotateSelf", "maxSpeed": 30, "addSpeed": 0.5,
            "direction": [1, 0, 0], "slowTime": 5, "running": true, "clockwise": false,
            "aroundSelf": true, "speed": 3}]},
        {"name": "Crates", "components": [{"type": "RandomActiveChild"}],
            "children": [{"name": "A", "active": false}]},
        {"name": "Crate", "components": [{"type": "MeshRenderer"},
            {"type": "RandomMaterals", "titleName": "wood", "materials": [{"color": [1, 0, 0, 1]}],
             "renderer": "Crate", "index": 0}]},
        {"name": "Lamp", "active": false},
        {"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true},
            {"type": "TriggerInnOut", "layerMask": 256, "system": "Lamp", "withOut": ["Coin"]}]},
        {"name": "Cart", "components": [{"type": "NavMeshAgent"}],
            "children": [{"name": "Wheel", "components": [{"type": "WheelAgentRotate",
                "speed": 180, "agent": "Cart"}]}]},
        {"name": "Lens", "components": [{"type": "Camera"}, {"type": "Image"},
            {"type": "MagnifyingGlass", "size": 2, "c": "Lens", "image": "Lens"}]},
        {"name": "Finish", "components": [{"type": "FinalPart", "layer": 256}]},
        {"name": "Puppet", "components": [{"type": "AutoDefaultAnimation", "fields": {
            "ani": null, "waitTime": 0.8, "type": "Float", "aniName": "Pace",
            "valueBool": false, "valueInt": 3, "valueFloat": 1.5}}]},
        {"name": "Build", "components": [{"type": "BuildManager", "WebGLCanvas": "Lamp",
            "WarningPanel": null}]},
        {"name": "Ball", "components": [{"type": "ResetPosition", "distanceToReset": 3,
            "startPosition": [1, 2, 3]}]}
    ])");
    auto& coin = Get<Korvel::FloatingStuff>("Coin");
    EXPECT_EQ(coin.upDownDistance, 0.5f);
    EXPECT_EQ(coin.upDownSpeed, 2);
    EXPECT_EQ(coin.rotationSpeed, 90);
    EXPECT_FALSE(coin.upDown);
    // The authored 1 survives because no frame has run; once frames run, FloatingStuff's own tests
    // find the start height in oldY.
    EXPECT_EQ(coin.oldY, 1);
    auto& fan = Get<Korvel::RotateSelf>("Fan");
    EXPECT_EQ(fan.maxSpeed, 30);
    EXPECT_EQ(fan.addSpeed, 0.5f);
    EXPECT_EQ(fan.direction, engine::Vector3(1, 0, 0));
    EXPECT_EQ(fan.slowTime, 5);
    EXPECT_TRUE(fan.running);
    EXPECT_FALSE(fan.clockwise);
    EXPECT_TRUE(fan.aroundSelf);
    EXPECT_EQ(fan.speed, 3);
    auto& looks = Get<RandomMaterals>("Crate");
    EXPECT_EQ(looks.titleName, "wood");
    ASSERT_EQ(looks.materials.size(), 1u);
    EXPECT_EQ(looks.materials[0].color, engine::Color::Red());
    // The scene names only an object, "Crate"; the field's type decides which component of that
    // object the reference ends up at, here its MeshRenderer.
    EXPECT_EQ(looks.renderer.Get(), world.Find("Crate")->GetComponent<engine::MeshRenderer>());
    auto& zone = Get<TriggerInnOut>("Zone");
    // A bit mask and not a layer number: 256 is 1 << 8, the bit of layer 8, the same value as
    // kGuyMask in the fixture.
    EXPECT_EQ(zone.layerMask, 256);
    ASSERT_TRUE(zone.system);
    EXPECT_EQ(zone.system->name(), "Lamp");
    ASSERT_EQ(zone.withOut.size(), 1u);
    // The same kind of object name yields a Transform here, since that is what the list holds.
    EXPECT_EQ(zone.withOut[0].Get(), &world.Find("Coin")->transform());
    // The wheel is authored as a child, so it is reached through its parent's transform. Its agent
    // field points back up to the object that contains it.
    auto& wheel = *world.Find("Cart")
                       ->transform()
                       .Find("Wheel")
                       ->gameObject()
                       .GetComponent<WheelAgentRotate>();
    EXPECT_EQ(wheel.speed, 180);
    EXPECT_EQ(wheel.agent.Get(), world.Find("Cart")->GetComponent<engine::NavMeshAgent>());
    auto& lens = Get<MagnifyingGlass>("Lens");
    EXPECT_EQ(lens.size, 2);
    EXPECT_EQ(lens.c.Get(), world.Find("Lens")->GetComponent<engine::Camera>());
    EXPECT_EQ(lens.image.Get(), world.Find("Lens")->GetComponent<engine::Image>());
    EXPECT_EQ(Get<FinalPart>("Finish").layer, 256);
    // This prop has a field of its own called "type", which would collide with the key that names
    // the component, so its values are authored inside a nested "fields" object.
    auto& anim = Get<AutoDefaultAnimation>("Puppet");
    // An authored null is accepted and leaves the reference empty, which differs from naming
    // something that cannot be found.
    EXPECT_FALSE(anim.ani);
    EXPECT_EQ(anim.waitTime, 0.8f);
    EXPECT_EQ(anim.type, AnimationType::Float);
    EXPECT_EQ(anim.aniName, "Pace");
    EXPECT_FALSE(anim.valueBool);
    EXPECT_EQ(anim.valueInt, 3);
    EXPECT_EQ(anim.valueFloat, 1.5f);
    EXPECT_FALSE(Get<BuildManager>("Build").WarningPanel);
    auto& guard = Get<ResetPosition>("Ball");
    EXPECT_EQ(guard.distanceToReset, 3);
    EXPECT_EQ(guard.startPosition, engine::Vector3(1, 2, 3));
}

// One bad component: a label for the trace, the component's JSON as it would stand in a scene, and
// the "Component.field" text the error must carry.
struct Refusal {
    const char* name;
    const char* component;
    const char* field;
};

TEST_F(PropsContentTest, WhatCannotWorkIsRefusedNamingTheField) {
    const Refusal cases[] = {
        {"a spin without an axis", R"({"type": "RotateSelf", "direction": [0, 0, 0]})",
         "RotateSelf.direction"},
        {"no materials to draw from", R"({"type": "RandomMaterals", "materials": []})",
         "RandomMaterals.materials"},
        {"no materials at all", R"({"type": "RandomMaterals"})", "RandomMaterals.materials"},
        {"a slot below 0",
         R"({"type": "RandomMaterals", "materials": [{"color": [1, 1, 1]}], "index": -1})",
         "RandomMaterals.index"},
        {"a parameter kind we do not have",
         R"({"type": "AutoDefaultAnimation", "fields": {"type": "Vector"}})",
         "AutoDefaultAnimation.type"},
        {"a mask that is no number", R"({"type": "FinalPart", "layer": "Guy"})", "FinalPart.layer"},
        {"a misspelt field", R"({"type": "ResetPosition", "distanceToRest": 3})",
         "ResetPosition.distanceToRest"},
        {"an agent that is not one", R"({"type": "WheelAgentRotate", "agent": "Prop"})",
         "WheelAgentRotate.agent"},
        {"a lens without a camera", R"({"type": "MagnifyingGlass", "c": "Prop"})",
         "MagnifyingGlass.c"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // The component is wrapped in a scene of one object, "Prop". The cases that refer to
        // "Prop" therefore name an object that exists but lacks the wanted component, so the
        // refusal is about the component and not about an unknown name.
        const std::string objects =
            std::string(R"([{"name": "Prop", "components": [)") + c.component + "]}]";
        try {
            Load(objects);
            // Reached only when Load did not throw; without it a component that was wrongly
            // accepted would pass unnoticed.
            ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& e) {
            // The file name is the one Load hands to AddSceneObject. An exception of another type
            // is not caught here and fails the test by itself.
            EXPECT_EQ(e.file(), "scenes/props");
            EXPECT_EQ(e.objectPath(), "Prop");
            EXPECT_EQ(e.field(), c.field) << e.what();
        }
    }
}

}  // namespace
}  // namespace props_test
