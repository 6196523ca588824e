// The rig as a scene file authors it: every field it declares read by name, references
// resolved by object path.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/render/virtual_camera.h"
#include "engine/runtime/engine.h"
#include "engine/scene/content_build.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/toggle.h"
#include "tests/toolkit/camera/camera_fixture.h"
#include "toolkit/camera/camera_manager.h"
#include "toolkit/camera/camera_types.h"

namespace Korvel::camera_test {
namespace {

TEST(CameraContent, TheRigAndItsCameraReadEveryAuthoredField) {
    engine::World& world = engine::World::Get();
    engine::ResetEngine();
    RegisterCameraTypes();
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
        build.ResolveReferences();
        build.Finish();
    }
    world.Frame(kFrame);

    CameraManager& rig = CameraManager::Instance();
    auto* cam = world.Find("Virtual Camera")->GetComponent<engine::VirtualCamera>();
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
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(rig.defaultV, 50);
    EXPECT_EQ(cam->lens.orthographicSize, 7);
    EXPECT_EQ(cam->damping, 0.25f);
    EXPECT_EQ(cam->priority, 3);
    EXPECT_EQ(cam->Follow(), &rig.transform());
    EXPECT_TRUE(Near(cam->transform().position(), {0, 9, -7}));
    engine::ResetEngine();
}

}  // namespace
}  // namespace Korvel::camera_test
