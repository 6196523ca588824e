// The rigs as a scene file authors them: every field they declare read by name,
// references resolved by object path, and what does not fit refused with the file, the
// object and the field.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/prefs.h"
#include "engine/render/virtual_camera.h"
#include "engine/runtime/engine.h"
#include "engine/scene/content_build.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/toggle.h"
#include "tests/support/temp_dir.h"
#include "tests/toolkit/camera/camera_fixture.h"
#include "toolkit/camera/camera_follower_center.h"
#include "toolkit/camera/camera_manager.h"
#include "toolkit/camera/camera_types.h"
#include "toolkit/camera/close_shot_camera.h"

namespace Korvel::camera_test {
namespace {

// Loads a scene from JSON, runs one frame and compares. Some expectations are values straight from
// the text, such as smooth 12; others, such as defaultV and Follow(), are what the rig makes of
// them in its first frame.
TEST(CameraContent, TheRigAndItsCameraReadEveryAuthoredField) {
    engine::World& world = engine::World::Get();
    engine::ResetEngine();
    RegisterCameraTypes();
    // The scene text below names this type as well, so it has to be known before the builder meets
    // it.
    engine::TypeRegistry::RegisterComponent<engine::Toggle>("Toggle");
    const nlohmann::json objects = nlohmann::json::parse(R"([
        {"name": "Virtual Camera", "components": [{"type": "VirtualCamera",
            "lens": {"fieldOfView": 50, "orthographicSize": 7}, "followOffset": [0, 9, -7],
            "damping": 0.25, "priority": 3}]},
        {"name": "UIMapNew", "children": [{"name": "ToggleFollow", "components": [{"type": "Toggle"}]}]},
        {"name": "Second", "components": []},
        {"name": "CameraManager", "components": [{"type": "CameraManager", "smooth": 12,
            "myCamera": "Virtual Camera", "isBlinkChangePlayer": true, "isFollowPlayer": false,
            "isFollowPlayerToggle": "UIMapNew/ToggleFollow", "player2": "Second"}]}
    ])");
    {
        engine::ContentBuilder build(engine::ContentBuilder::Paths::FromSceneRoots);
        for (size_t i = 0; i < objects.size(); ++i)
            build.AddSceneObject(objects[i], "scenes/test", i);
        // Runs after the loop, when every object a path may name has been added.
        build.ResolveReferences();
        build.Finish();
    }
    world.Frame(kFrame);

    CameraManager& rig = CameraManager::Instance();
    auto* cam = world.Find("Virtual Camera")->GetComponent<engine::VirtualCamera>();
    // Walks "UIMapNew/ToggleFollow" by hand, the root through the world and the child through its
    // transform, so the expected toggle does not come from the reference under test.
    auto* toggle = world.Find("UIMapNew")
                       ->transform()
                       .Find("ToggleFollow")
                       ->gameObject()
                       .GetComponent<engine::Toggle>();
    EXPECT_EQ(rig.smooth, 12);
    EXPECT_EQ(rig.myCamera.Get(), cam);
    EXPECT_TRUE(rig.isBlinkChangePlayer);
    EXPECT_EQ(rig.isFollowPlayerToggle.Get(), toggle);
    EXPECT_EQ(rig.player2.Get(), &world.Find("Second")->transform());
    // The authored isFollowPlayer of false, read through the toggle, which the rig sets in its
    // first frame.
    EXPECT_FALSE(toggle->isOn());
    // The scene text has no defaultV: the 50 is the lens's fieldOfView, taken over by the rig.
    EXPECT_EQ(rig.defaultV, 50);
    EXPECT_EQ(cam->lens.orthographicSize, 7);
    EXPECT_EQ(cam->damping, 0.25f);
    EXPECT_EQ(cam->priority, 3);
    EXPECT_EQ(cam->Follow(), &rig.transform());
    // player2 is set but no player is, so the rig stays at the origin and the camera stands at the
    // bare followOffset, (0, 0, 0) + (0, 9, -7). The damping of 0.25 does not delay this first
    // placement.
    EXPECT_TRUE(Near(cam->transform().position(), {0, 9, -7}));
    // The world is shared by the whole process and a plain TEST has no TearDown, so the scene is
    // cleared by hand.
    engine::ResetEngine();
}

// The group follower and the close shot beside the objects they refer to, as a scene
// file lays them out.
const char* const kFollowerScene = R"([
    {"name": "Virtual Camera", "components": [{"type": "VirtualCamera",
        "lens": {"orthographicSize": 7}}]},
    {"name": "UIMap", "children": [
        {"name": "ToggleOnlyPlayer", "components": [{"type": "Toggle"}]},
        {"name": "ToggleMove", "components": [{"type": "Toggle"}]},
        {"name": "ToggleCameraCloser", "components": [{"type": "Toggle"}]}]},
    {"name": "Crowd", "children": [{"name": "Center"}, {"name": "Player"}, {"name": "Rival"}]},
    {"name": "CameraFollowerCenter", "components": [{"type": "CameraFollowerCenter",
        "smooth": 12, "myCamera": "Virtual Camera", "onlyPlayer": true, "start": false,
        "center": "Crowd/Center", "player": "Crowd/Player", "temporary": "Crowd/Rival",
        "toggle": "UIMap/ToggleOnlyPlayer", "moveToggle": "UIMap/ToggleMove"}]},
    {"name": "CloseShotCamera", "components": [{"type": "CloseShotCamera",
        "toggle": "UIMap/ToggleCameraCloser", "vCamera": "Virtual Camera", "normal": 99,
        "close": 2.5}]}
])";

// Gives each test an empty engine, the types its scene names and a preference file of its own. The
// file matters because the follower reads a stored only-player choice when it starts, and a value
// left by another test would change what OnlyPlayer() returns.
class FollowerContent : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        engine::Prefs::UseFile(temp_ / "prefs.json");
        RegisterCameraTypes();
        engine::TypeRegistry::RegisterComponent<engine::Toggle>("Toggle");
    }
    void TearDown() override {
        engine::ResetEngine();
        // Later tests must not write into this folder once it is gone.
        engine::Prefs::UseFile(temp_ / "after.json");
    }

    // Lets a ContentError from any of its steps pass to the caller, which the refusal test relies
    // on. On a throw the builder is destroyed while the stack unwinds.
    static void Load(const nlohmann::json& objects) {
        engine::ContentBuilder build(engine::ContentBuilder::Paths::FromSceneRoots);
        for (size_t i = 0; i < objects.size(); ++i)
            build.AddSceneObject(objects[i], "scenes/test", i);
        build.ResolveReferences();
        build.Finish();
    }

    // Finds an object by the kind of path the scene uses: "Crowd/Center" splits at the first slash
    // into the root "Crowd" and the rest, "Center", searched below it. Without a slash, substr
    // gets npos as its length and yields the whole name. A missing root gives null.
    static engine::Transform* At(const char* path) {
        const std::string p(path);
        const size_t slash = p.find('/');
        engine::GameObject* top = engine::World::Get().Find(p.substr(0, slash));
        // Must return before the last line when there is no slash: npos + 1 wraps to 0, and the
        // root's own name would be searched for among its children.
        if (!top || slash == std::string::npos) return top ? &top->transform() : nullptr;
        return top->transform().Find(p.substr(slash + 1));
    }
    template <class T>
    static T* On(const char* path) {
        // A path that leads nowhere gives null instead of a dereference, so a test can assert on
        // the result.
        engine::Transform* t = At(path);
        return t ? t->gameObject().GetComponent<T>() : nullptr;
    }

  private:
    // Exists before SetUp and is removed after TearDown, so the preference file has its folder for
    // the whole test.
    engine::test::TempDir temp_;
};

TEST_F(FollowerContent, TheFollowerAndTheCloseShotReadEveryAuthoredField) {
    Load(nlohmann::json::parse(kFollowerScene));
    engine::World::Get().Frame(kFrame);

    CameraFollowerCenter& rig = CameraFollowerCenter::Instance();
    auto* cam = On<engine::VirtualCamera>("Virtual Camera");
    EXPECT_EQ(&rig, On<CameraFollowerCenter>("CameraFollowerCenter"));
    EXPECT_EQ(rig.smooth, 12);
    EXPECT_EQ(rig.myCamera.Get(), cam);
    // The preference file is new and holds no choice, so this true can only come from the scene's
    // field.
    EXPECT_TRUE(rig.OnlyPlayer());
    EXPECT_FALSE(rig.start);
    EXPECT_EQ(rig.center.Get(), At("Crowd/Center"));
    EXPECT_EQ(rig.player.Get(), At("Crowd/Player"));
    EXPECT_EQ(rig.temporary.Get(), At("Crowd/Rival"));
    EXPECT_EQ(rig.toggle.Get(), On<engine::Toggle>("UIMap/ToggleOnlyPlayer"));
    EXPECT_EQ(rig.moveToggle.Get(), On<engine::Toggle>("UIMap/ToggleMove"));
    // After the first frame both toggles mirror the rig: onlyPlayer was authored true and start
    // false.
    EXPECT_TRUE(rig.toggle->isOn());
    EXPECT_FALSE(rig.moveToggle->isOn());
    EXPECT_EQ(cam->Follow(), &rig.transform());

    auto* shot = On<CloseShotCamera>("CloseShotCamera");
    // The lines below dereference shot, so a null has to end the test here.
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->toggle.Get(), On<engine::Toggle>("UIMap/ToggleCameraCloser"));
    EXPECT_EQ(shot->vCamera.Get(), cam);
    EXPECT_EQ(shot->normal, 7) << "the first frame takes the lens's size over the authored one";
    EXPECT_EQ(shot->close, 2.5f);
}

// Every case spoils one key of an otherwise valid scene, so the object and field in the error can
// only refer to that key.
TEST_F(FollowerContent, WhatDoesNotFitIsRefusedWithTheFileTheObjectAndTheField) {
    struct Case {
        const char* object;  // the entry broken, its one component
        const char* key;
        const char* value;  // JSON
        const char* field;  // as the refusal names it
    };
    // Covers values of the wrong JSON type ("fast" for a number, 1 for a bool), paths that find no
    // object ("Crowd/Nobody"), objects without the wanted component ("Virtual Camera" has no
    // Toggle), and a key the component does not declare: onlyplayer differs from onlyPlayer in one
    // letter's case.
    const Case cases[] = {
        {"CameraFollowerCenter", "smooth", R"("fast")", "CameraFollowerCenter.smooth"},
        {"CameraFollowerCenter", "onlyPlayer", "1", "CameraFollowerCenter.onlyPlayer"},
        {"CameraFollowerCenter", "start", R"("yes")", "CameraFollowerCenter.start"},
        {"CameraFollowerCenter", "center", R"("Crowd/Nobody")", "CameraFollowerCenter.center"},
        {"CameraFollowerCenter", "myCamera", R"("Crowd/Center")", "CameraFollowerCenter.myCamera"},
        {"CameraFollowerCenter", "toggle", R"("Virtual Camera")", "CameraFollowerCenter.toggle"},
        {"CameraFollowerCenter", "moveToggle", "3", "CameraFollowerCenter.moveToggle"},
        {"CameraFollowerCenter", "onlyplayer", "true", "CameraFollowerCenter.onlyplayer"},
        {"CloseShotCamera", "close", "true", "CloseShotCamera.close"},
        {"CloseShotCamera", "normal", "[5]", "CloseShotCamera.normal"},
        {"CloseShotCamera", "vCamera", R"("UIMap")", "CloseShotCamera.vCamera"},
        {"CloseShotCamera", "toggle", R"("UIMap/Nothing")", "CloseShotCamera.toggle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Each case begins with an empty world, so the count of 0 at its end speaks for this case
        // alone.
        engine::ResetEngine();
        nlohmann::json objects = nlohmann::json::parse(kFollowerScene);
        // Assigning to a key replaces its value or, if the key is absent, adds it; that is how
        // onlyplayer gets in beside the correct onlyPlayer. Only root entries are searched, which
        // suffices because both rigs are roots with one component, at index 0.
        for (nlohmann::json& o : objects)
            if (o["name"] == c.object) o["components"][0][c.key] = nlohmann::json::parse(c.value);
        try {
            Load(objects);
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& e) {
            EXPECT_EQ(e.file(), "scenes/test") << e.what();
            EXPECT_EQ(e.objectPath(), c.object) << e.what();
            EXPECT_EQ(e.field(), c.field) << e.what();
            EXPECT_FALSE(e.expected().empty());
        }
        // The objects that come before the broken one in the scene are valid, so a loader that
        // kept what it had built so far would show up here.
        EXPECT_EQ(engine::World::Get().objectCount(), 0u) << "nothing half-loaded stays";
    }
}

}  // namespace
}  // namespace Korvel::camera_test
