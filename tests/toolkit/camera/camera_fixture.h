#pragma once
// What the camera tests share: a rig "CameraManager" wired to a virtual camera (normal
// field of view 40) and a follow toggle, and a guy "Player" at (10, 0, 0); frames of 1/60 s.

#include <gtest/gtest.h>

#include "engine/core/math.h"
#include "engine/render/virtual_camera.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/toggle.h"
#include "toolkit/camera/camera_manager.h"

namespace Korvel::camera_test {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kNormalView = 40;

class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override { Build(); }
    void TearDown() override { engine::ResetEngine(); }

    // A fresh scene; the rig's first frame not yet run.
    void Build() {
        engine::ResetEngine();
        cam = &world.CreateObject("Virtual Camera").AddComponent<engine::VirtualCamera>();
        cam->lens.fieldOfView = kNormalView;
        toggle = &world.CreateObject("ToggleFollow").AddComponent<engine::Toggle>();
        rig = &world.CreateObject("CameraManager").AddComponent<CameraManager>();
        rig->myCamera = cam;
        rig->isFollowPlayerToggle = toggle;
        player = &Guy("Player", {10, 0, 0});
    }

    engine::Transform& Guy(const char* name, const engine::Vector3& at) {
        engine::Transform& t = world.CreateObject(name).transform();
        t.position(at);
        return t;
    }

    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) world.Frame(dt);
    }
    engine::Vector3 RigAt() const { return rig->transform().position(); }
    float View() const { return cam->lens.fieldOfView; }

    engine::World& world = engine::World::Get();
    engine::VirtualCamera* cam = nullptr;
    engine::Toggle* toggle = nullptr;
    CameraManager* rig = nullptr;
    engine::Transform* player = nullptr;
};

// Component by component, within `tolerance`.
inline ::testing::AssertionResult Near(const engine::Vector3& a, const engine::Vector3& b,
                                       float tolerance = 1e-4f) {
    if (glm::all(glm::lessThanEqual(glm::abs(a - b), engine::Vector3(tolerance))))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

}  // namespace Korvel::camera_test
