#pragma once
// What the rig helper tests share: a fresh world with the physics and the rig step, and a
// character built in code the way content would author one.

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/humanoid.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/rig_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "toolkit/rigs/rig_helper_types.h"

namespace Korvel::rigs_test {

inline constexpr float kFrame = 1.0f / 60.0f;

class RigsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        RegisterRigHelperTypes();
    }
    void TearDown() override { engine::ResetEngine(); }

    engine::World& world = engine::World::Get();

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }

    engine::GameObject& Object(const std::string& name, engine::Transform* parent = nullptr) {
        return world.CreateObject(name, parent);
    }

    // A bone with a capsule and a body, as a ragdoll bone is authored.
    engine::GameObject& Bone(const std::string& name, engine::Transform& parent) {
        engine::GameObject& o = Object(name, &parent);
        o.AddComponent<engine::CapsuleCollider>().radius(0.05f);
        o.AddComponent<engine::Rigidbody>();
        return o;
    }
};

}  // namespace Korvel::rigs_test
