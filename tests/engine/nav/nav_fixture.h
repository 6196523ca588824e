#pragma once
// Small navigation scenes built in code: a floor with a block in the middle, agents on
// it, and frames stepped one by one.

#include <gtest/gtest.h>

#include <functional>

#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation.h"
#include "engine/nav/navigation_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine::nav_test {

inline constexpr float kFrame = 1.0f / 60.0f;
// The block in the middle of the floor: 4 x 1 x 4 m, standing on the floor at the origin.
inline constexpr Vector3 kBlockCentre{0, 0.5f, 0};
inline constexpr Vector3 kBlockSize{4, 1, 4};

// A 20 x 20 m floor whose top is at y = 0, with the block on it.
inline NavBakeInput FloorWithBlock() {
    NavBakeInput input;
    input.AddBox(Vector3(0, -0.25f, 0), Vector3(20, 0.5f, 20), NavSurface::Walkable);
    input.AddBox(kBlockCentre, kBlockSize, NavSurface::Obstacle);
    return input;
}

// Horizontal distance from the block's footprint; negative inside it.
inline float DistanceFromBlock(const Vector3& p) {
    const float dx = std::abs(p.x - kBlockCentre.x) - kBlockSize.x / 2;
    const float dz = std::abs(p.z - kBlockCentre.z) - kBlockSize.z / 2;
    if (dx < 0 && dz < 0) return std::max(dx, dz);
    return std::hypot(std::max(dx, 0.0f), std::max(dz, 0.0f));
}

inline float Planar(const Vector3& v) {
    return std::hypot(v.x, v.z);
}

inline NavMeshAgent& MakeAgent(const Vector3& at, const char* name = "Guy") {
    GameObject& o = World::Get().CreateObject(name);
    o.transform().position(at);
    return o.AddComponent<NavMeshAgent>();
}

inline void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) World::Get().Frame(kFrame);
}

// Steps frames, calling `each` after every one, until `done` or `seconds` ran out; says
// whether `done` came true.
inline bool StepUntil(
    const std::function<bool()>& done, float seconds, const std::function<void()>& each = [] {}) {
    const int frames = static_cast<int>(seconds / kFrame);
    for (int i = 0; i < frames; ++i) {
        World::Get().Frame(kFrame);
        each();
        if (done()) return true;
    }
    return false;
}

// Starts and ends every test from nothing: no objects, no mesh, no agents.
class NavTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngine(); }
    void TearDown() override { ResetEngine(); }

    static void BakeFloor() { Navigation::Bake(FloorWithBlock(), "test floor"); }
};

}  // namespace engine::nav_test
