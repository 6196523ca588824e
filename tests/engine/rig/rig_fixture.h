#pragma once
// A small scene built in code: a floor, and guys laid out as the game lays them out (a
// root with the animated character and the puppet's object beside it), stepped frame by
// frame at 60 frames a second. The animated skeleton is posed by hand, as an animator
// would pose it in the update step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/humanoid.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/humanoid_ragdoll.h"
#include "engine/rig/puppet.h"
#include "engine/rig/rig_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace engine::testing {

inline constexpr float kFrame = 1.0f / 60.0f;

// Records the names of the objects whose colliders enter its trigger.
struct TriggerSpy : Component {
    std::vector<std::string> entered;
    int stays = 0;
    void OnTriggerEnter(Collider& other) override { entered.push_back(other.gameObject().name()); }
    void OnTriggerStay(Collider&) override { ++stays; }
    bool Saw(const std::string& name) const {
        for (const std::string& n : entered)
            if (n == name) return true;
        return false;
    }
};

struct Guy {
    GameObject* root = nullptr;
    GameObject* character = nullptr;  // owns the animated skeleton
    GameObject* puppetObject = nullptr;
    HumanoidRagdoll ragdoll;

    Puppet& puppet() const { return *ragdoll.puppet; }
    Transform& Animated(HumanBone b) const { return *FindBone(character->transform(), b); }
    Transform& Ragdoll(HumanBone b) const { return *ragdoll.Bone(b); }
    Rigidbody& Body(HumanBone b) const {
        return *Ragdoll(b).gameObject().GetComponent<Rigidbody>();
    }
};

class RigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngine();
        RegisterRigTypes();
    }
    void TearDown() override { ResetEngine(); }

    World& world = World::Get();

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }

    // A floor whose top is at y = 0.
    BoxCollider& Floor() {
        GameObject& o = world.CreateObject("floor");
        o.transform().position({0, -0.5f, 0});
        BoxCollider& b = o.AddComponent<BoxCollider>();
        b.size({40, 1, 40});
        return b;
    }

    BoxCollider& Trigger(const std::string& name, const Vector3& position, const Vector3& size) {
        GameObject& o = world.CreateObject(name);
        o.transform().position(position);
        BoxCollider& b = o.AddComponent<BoxCollider>();
        b.size(size);
        b.isTrigger(true);
        return b;
    }

    // A guy standing at `feet`, facing +Z, its ragdoll on `layer`.
    Guy MakeGuy(const std::string& name, const Vector3& feet, int layer = 8) {
        Guy g;
        g.root = &world.CreateObject(name);
        g.root->transform().position(feet);
        g.character = &world.CreateObject("Character", &g.root->transform());
        BuildHumanoidSkeleton(g.character->transform());
        g.puppetObject = &world.CreateObject("Puppet", &g.root->transform());
        HumanoidRagdollOptions options;
        options.layer = layer;
        g.ragdoll = BuildHumanoidRagdoll(*g.puppetObject, g.character->transform(), options);
        return g;
    }

    // The farthest any ragdoll bone body is from its animated bone, metres.
    static float FollowError(const Guy& g) {
        float worst = 0;
        for (const PuppetMuscle& m : g.puppet().muscles())
            worst = std::max(worst, glm::length(m.bone->position() - m.target->position()));
        return worst;
    }

    static float FastestBody(const Guy& g) {
        float fastest = 0;
        for (const PuppetMuscle& m : g.puppet().muscles())
            fastest = std::max(
                fastest, glm::length(m.bone->gameObject().GetComponent<Rigidbody>()->velocity()));
        return fastest;
    }
};

}  // namespace engine::testing
