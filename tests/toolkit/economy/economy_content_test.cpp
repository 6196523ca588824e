// The economy as a scene file authors it: every type found by name with the fields it
// declares, references resolved by object path, a loaded area paid and opened, and what
// does not fit refused with the file, the object and the field.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/physics/physics_system.h"
#include "engine/scene/content_build.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui_types.h"
#include "tests/support/field_names.h"
#include "tests/toolkit/economy/economy_fixture.h"
#include "toolkit/economy/currency_manager.h"
#include "toolkit/economy/currency_multi_manager.h"
#include "toolkit/economy/economy_types.h"
#include "toolkit/economy/queue_stuff.h"
#include "toolkit/economy/unlock_area.h"
#include "toolkit/economy/unlock_area_with_wait.h"

namespace Korvel::economy_test {
namespace {

using Strings = std::vector<std::string>;

using engine::test::FieldNames;

// Checks that the economy components can be created by name, filled from scene JSON and played,
// and that bad JSON is refused with a precise error. The first test compares the fields a freshly
// made component visits with a fixed list. The others send kScene through Load, which adds all
// objects before resolving the references between them. One plays the loaded scene and follows the
// gold through three areas; the other changes a single key per case and expects a ContentError
// that leaves the world empty. Types have to be registered before anything is loaded, which the
// fixture does.
TEST(EconomyTypes, AreRegisteredByNameWithTheirEditorFields) {
    RegisterEconomyTypes();
    struct Case {
        const char* name;
        Strings fields;
    };
    // The lists are compared element by element, so they follow the order in which Fields visits.
    // Public run-time members such as UnlockArea's unlock, payGold and player are absent because a
    // scene does not author them.
    const Case cases[] = {
        {"CurrencyManager",
         {"hasGold", "myGold", "goldText", "hasGem", "myGem", "gemText", "time"}},
        {"CurrencyMultiManager",
         {"WithScore", "hasGold", "goldText", "defaultGold", "hasGem", "gemText", "time"}},
        {"UnlockArea", {"time", "unlockTarget", "nextArea", "layer", "box"}},
        {"UnlockAreaWithWait",
         {"waitTime", "layer", "triggerTarget", "UI", "unlockTime", "unlockTarget", "nextArea",
          "box"}},
        {"QueueStuffInstance", {"ID"}},
        {"WaitTrigger", {"waitTime", "layer", "triggerTarget", "UI"}},
        {"WaitTriggerMulti", {"waitTime", "layer", "triggerTarget", "UI"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TypeRegistry::ComponentFactory make = engine::TypeRegistry::FindComponent(c.name);
        // A null factory ends the whole test here, since the next line calls it.
        ASSERT_NE(make, nullptr);
        // The component is made without a game object or a world, so visiting its fields must not
        // need either.
        const std::unique_ptr<engine::Component> made = make();
        FieldNames fields;
        made->Fields(fields);
        EXPECT_EQ(fields.names, c.fields);
        EXPECT_EQ(made->typeName(), c.name);
    }
}

// A gate that content files can place.
struct ContentGate : Gate {
    // Exposes the price to the JSON loader under the key "price", which the gates in kScene use.
    void Fields(engine::FieldVisitor& v) override { v("price", price); }
};

// The wallets with their labels, two areas in a row, a third that wants a wait, each in
// front of its own gate, and a crate that holds a slot. Layer 8 is the guys'.
const char* const kScene = R"([
    {"name": "UIMap", "children": [
        {"name": "Gold", "components": [{"type": "Text", "text": "0"}]},
        {"name": "Gem", "components": [{"type": "Text", "text": "0"}]}]},
    {"name": "CurrencyManager", "components": [{"type": "CurrencyManager", "hasGold": false,
        "myGold": 500, "goldText": "UIMap/Gold", "hasGem": true, "myGem": 3,
        "gemText": "UIMap/Gem", "time": 0.5}]},
    {"name": "CurrencyMultiManager", "components": [{"type": "CurrencyMultiManager",
        "WithScore": true, "hasGold": false, "goldText": "UIMap/Gold", "defaultGold": 40,
        "hasGem": true, "gemText": "UIMap/Gem", "time": 0.25}]},
    {"name": "Gates", "children": [
        {"name": "First", "components": [{"type": "ContentGate", "price": 30}]},
        {"name": "Second", "components": [{"type": "ContentGate", "price": 20}]},
        {"name": "Third", "components": [{"type": "ContentGate", "price": 10}]}]},
    {"name": "AreaOne", "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
        {"type": "UnlockArea", "time": 0.5, "unlockTarget": "Gates/First",
         "nextArea": "AreaTwo", "layer": 256, "box": "AreaOne"}]},
    {"name": "AreaTwo", "active": false, "position": [6, 0, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
        {"type": "UnlockArea", "time": 0.5, "unlockTarget": "Gates/Second", "layer": 256}]},
    {"name": "AreaThree", "position": [12, 0, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
        {"type": "UnlockAreaWithWait", "waitTime": 0.2, "layer": 256, "unlockTime": 0.5,
         "unlockTarget": "Gates/Third", "nextArea": "AreaFour", "box": "AreaThree"}]},
    {"name": "AreaFour", "active": false, "position": [18, 0, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
        {"type": "UnlockAreaWithWait"}]},
    {"name": "Crate", "components": [{"type": "QueueStuffInstance", "ID": [2, 0, 1]}]}
])";

// Adds loading and lookup to the economy fixture. The world, the spy and the helpers for persons
// come from the base.
class EconomyContent : public EconomyTest {
  protected:
    void SetUp() override {
        EconomyTest::SetUp();
        // Registration follows the base SetUp and its engine reset. The refusal test resets the
        // engine again for each case without registering anew, so it relies on the registrations
        // outlasting a reset.
        RegisterEconomyTypes();
        engine::RegisterUiTypes();
        engine::RegisterPhysicsTypes();
        engine::TypeRegistry::RegisterComponent<ContentGate>("ContentGate");
    }

    static void Load(const nlohmann::json& objects) {
        // Reference paths begin at a root object of the scene, as in "UIMap/Gold" or
        // "Gates/First".
        engine::ContentBuilder build(engine::ContentBuilder::Paths::FromSceneRoots);
        for (size_t i = 0; i < objects.size(); ++i)
            build.AddSceneObject(objects[i], "scenes/economy", i);
        // References wait until all objects exist, because some point forward: AreaOne names
        // AreaTwo, which comes after it in the array.
        build.ResolveReferences();
        build.Finish();
    }
    // Finds a component by root name and, optionally, child path. Inactive roots are found too, as
    // AreaTwo and AreaFour require. A missing root or component gives null, but a child path must
    // exist, since the result of Find is dereferenced. If two roots shared a name, the later would
    // win.
    template <class T>
    T* On(const char* top, const char* child = nullptr) {
        engine::GameObject* o = nullptr;
        for (engine::GameObject* root : world.activeScene().GetRootGameObjects())
            if (root->name() == top) o = root;
        if (o && child) o = &o->transform().Find(child)->gameObject();
        return o ? o->GetComponent<T>() : nullptr;
    }
};

TEST_F(EconomyContent, EveryAuthoredFieldIsReadAndTheAreasArePaidInTurn) {
    Load(nlohmann::json::parse(kScene));
    auto* gold = On<engine::Text>("UIMap", "Gold");
    auto* gem = On<engine::Text>("UIMap", "Gem");
    auto* wallet = On<CurrencyManager>("CurrencyManager");
    auto* wallets = On<CurrencyMultiManager>("CurrencyMultiManager");
    auto* one = On<UnlockArea>("AreaOne");
    auto* two = On<UnlockArea>("AreaTwo");
    auto* three = On<UnlockAreaWithWait>("AreaThree");
    auto* four = On<UnlockAreaWithWait>("AreaFour");
    // An ASSERT rather than an EXPECT, because all of these pointers are dereferenced below.
    ASSERT_TRUE(gold && gem && wallet && wallets && one && two && three && four);

    EXPECT_FALSE(wallet->hasGold);
    EXPECT_EQ(wallet->Gold(), 500);
    EXPECT_EQ(wallet->goldText.Get(), gold);
    EXPECT_TRUE(wallet->hasGem);
    EXPECT_EQ(wallet->Gem(), 3);
    EXPECT_EQ(wallet->gemText.Get(), gem);
    EXPECT_EQ(wallet->time, 0.5f);
    // The authored values differ from the defaults on purpose: WithScore is false by default,
    // hasGold true, defaultGold 100, hasGem false and time 0.2. A field that was skipped would
    // therefore show.
    EXPECT_TRUE(wallets->WithScore);
    EXPECT_FALSE(wallets->hasGold);
    EXPECT_EQ(wallets->goldText.Get(), gold);
    EXPECT_EQ(wallets->defaultGold, 40);
    EXPECT_TRUE(wallets->hasGem);
    EXPECT_EQ(wallets->gemText.Get(), gem);
    EXPECT_EQ(wallets->time, 0.25f);
    EXPECT_EQ(one->time, 0.5f);
    // The scene names an object, while the field holds its Transform, so the gate's transform is
    // what has to match.
    EXPECT_EQ(one->unlockTarget.Get(), &On<ContentGate>("Gates", "First")->transform());
    // Here the same kind of path resolves to the UnlockArea component on the named object,
    // although that object is inactive.
    EXPECT_EQ(one->nextArea.Get(), two);
    // 256 is 1 << 8, the mask for the guys' layer 8.
    EXPECT_EQ(one->layer, 256);
    EXPECT_EQ(one->box.Get(), On<engine::BoxCollider>("AreaOne"));
    EXPECT_EQ(three->waitTime, 0.2f);
    EXPECT_EQ(three->layer, 256);
    EXPECT_EQ(three->unlockTime, 0.5f);
    EXPECT_EQ(three->unlockTarget.Get(), &On<ContentGate>("Gates", "Third")->transform());
    EXPECT_EQ(three->nextArea.Get(), four);
    EXPECT_EQ(three->box.Get(), On<engine::BoxCollider>("AreaThree"));
    // The getter returns an optional, so a crate without a slot would fail the comparison instead
    // of throwing.
    EXPECT_EQ(QueueStuffExtensions::GetQueueStuffId(On<QueueStuffInstance>("Crate")->gameObject()),
              engine::Vector3(2, 0, 1));

    // Played: the match start shows the gems only; a person pays the areas in turn.
    Steps(1);
    // Both managers point at the same two labels. Nobody has joined the multi manager, so it has
    // no protagonist to show, and the gem label counts to the single wallet's 3.
    EventManager::GameType.Invoke(true);
    // A person starts at x = 10, between AreaTwo (5 to 7) and AreaThree (11 to 13), so it pays
    // nowhere until moved.
    auto& person = Person("Guy");
    MoveTo(person, kInside);
    // Long enough for AreaOne: its 0.5 s makes an instalment every 0.05 s, which is three steps of
    // 0.02 s. Ten instalments of 3 and the opening tick take about 33 of the 50 steps.
    Seconds(1);
    EXPECT_EQ(gem->text(), "3");
    EXPECT_EQ(wallet->Gold(), 470);
    EXPECT_TRUE(one->unlock);
    EXPECT_TRUE(two->gameObject().activeSelf());
    MoveTo(person, {6, 0, 0});
    Seconds(1);
    EXPECT_TRUE(two->unlock);
    MoveTo(person, {12, 0, 0});
    // AreaThree first wants a wait of 0.2 s before its instalments begin, so it gets more time
    // than the other two.
    Seconds(1.5f);
    EXPECT_TRUE(three->unlock);
    EXPECT_TRUE(four->gameObject().activeSelf());
    // 500 less the three prices 30, 20 and 10.
    EXPECT_EQ(wallet->Gold(), 440);
    EXPECT_EQ(On<ContentGate>("Gates", "Third")->opened.size(), 1u);
    // The label counts for the wallet's authored 0.5 s after a move, so it needs this time to
    // arrive at the final balance.
    Seconds(0.5f);
    // hasGold is false here, yet the label follows the payments. The flag keeps gold out of the
    // match start, not out of later moves.
    EXPECT_EQ(gold->text(), "440") << "the instalments counted the gold label";
    EXPECT_EQ(gem->text(), "3");
}

TEST_F(EconomyContent, WhatDoesNotFitIsRefusedWithTheFileTheObjectAndTheField) {
    struct Case {
        const char* object;
        // Index into the object's components array. The areas have their BoxCollider at 0, so the
        // area script is 1.
        int component;
        const char* key;
        const char* value;  // JSON
        const char* field;  // as the refusal names it
    };
    // The cases cover values of the wrong JSON kind, paths that lead nowhere, paths to an object
    // lacking the wanted component, and keys the type does not declare. AreaThree is refused as
    // AreaOne's nextArea because it carries an UnlockAreaWithWait, not an UnlockArea; the reverse
    // case fails likewise.
    const Case cases[] = {
        {"CurrencyManager", 0, "myGold", "12.5", "CurrencyManager.myGold"},
        {"CurrencyManager", 0, "hasGem", "1", "CurrencyManager.hasGem"},
        {"CurrencyManager", 0, "goldText", R"("UIMap")", "CurrencyManager.goldText"},
        {"CurrencyManager", 0, "gemText", R"("UIMap/Nothing")", "CurrencyManager.gemText"},
        {"CurrencyManager", 0, "time", R"("fast")", "CurrencyManager.time"},
        {"CurrencyManager", 0, "gold", "5", "CurrencyManager.gold"},
        {"CurrencyMultiManager", 0, "WithScore", R"("yes")", "CurrencyMultiManager.WithScore"},
        {"CurrencyMultiManager", 0, "defaultGold", "[1]", "CurrencyMultiManager.defaultGold"},
        {"CurrencyMultiManager", 0, "goldText", R"("Gates")", "CurrencyMultiManager.goldText"},
        {"AreaOne", 1, "time", "true", "UnlockArea.time"},
        {"AreaOne", 1, "unlockTarget", R"("Gates/Fourth")", "UnlockArea.unlockTarget"},
        {"AreaOne", 1, "nextArea", R"("Gates")", "UnlockArea.nextArea"},
        {"AreaOne", 1, "layer", R"("Guy")", "UnlockArea.layer"},
        {"AreaOne", 1, "box", R"("Crate")", "UnlockArea.box"},
        {"AreaOne", 1, "nextArea", R"("AreaThree")", "UnlockArea.nextArea"},
        {"AreaThree", 1, "waitTime", R"("1")", "UnlockAreaWithWait.waitTime"},
        {"AreaThree", 1, "unlockTime", "null", "UnlockAreaWithWait.unlockTime"},
        {"AreaThree", 1, "nextArea", R"("AreaOne")", "UnlockAreaWithWait.nextArea"},
        {"AreaThree", 1, "UI", R"("Nowhere")", "UnlockAreaWithWait.UI"},
        {"AreaThree", 1, "price", "5", "UnlockAreaWithWait.price"},
        {"Crate", 0, "ID", "[1, 2]", "QueueStuffInstance.ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Empties the world, including the spy object from SetUp, which would otherwise spoil the
        // count of 0 below.
        engine::ResetEngine();
        // Parsed afresh for each case, so that one case's bad value is not carried into the next.
        nlohmann::json objects = nlohmann::json::parse(kScene);
        // Assigning through the key replaces an authored value or adds a key the object lacked,
        // such as "gold" or "UI".
        for (nlohmann::json& o : objects)
            if (o["name"] == c.object)
                o["components"][c.component][c.key] = nlohmann::json::parse(c.value);
        try {
            Load(objects);
            // Reached when the bad value was accepted. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& e) {
            EXPECT_EQ(e.file(), "scenes/economy") << e.what();
            EXPECT_EQ(e.objectPath(), c.object) << e.what();
            EXPECT_EQ(e.field(), c.field) << e.what();
            EXPECT_FALSE(e.expected().empty());
        }
        // Checked after Load has been left by the exception, so objects added before the bad one
        // was met must be gone as well.
        EXPECT_EQ(world.objectCount(), 0u) << "nothing half-loaded stays";
    }
}

}  // namespace
}  // namespace Korvel::economy_test
