// A puppet authored in a template, as a guy's content file holds it: its muscles, joints
// and followers are references into the template, and it takes up its authored state as
// soon as it is made.

#include <nlohmann/json.hpp>

#include "engine/scene/asset.h"
#include "rig_fixture.h"

namespace engine::testing {
namespace {

// The leg hangs off to one side, so the body topples over rather than stands on it.
constexpr const char* kGuy = R"({ "template": {
  "name": "Guy",
  "children": [
    { "name": "Character", "children": [
        { "name": "Hips", "position": [0, 1, 0], "children": [ { "name": "Leg", "position": [0.3, -0.4, 0] } ] } ] },
    { "name": "Puppet",
      "components": [ { "type": "Puppet", "state": "Dead", "blendTime": 0.5,
                        "muscles": [ { "bone": "Puppet/Hips", "target": "Character/Hips" },
                                     { "bone": "Puppet/Hips/Leg", "target": "Character/Hips/Leg",
                                       "joint": "Puppet/Hips/Leg" } ],
                        "followers": [ "Puppet/BodyHit" ] } ],
      "children": [
        { "name": "Hips", "position": [0, 1, 0],
          "components": [ { "type": "SphereCollider", "radius": 0.1 }, { "type": "Rigidbody" } ],
          "children": [
            { "name": "Leg", "position": [0.3, -0.4, 0],
              "components": [ { "type": "CapsuleCollider", "radius": 0.05, "height": 0.5, "center": [0, -0.25, 0] },
                              { "type": "Rigidbody" },
                              { "type": "CharacterJoint", "connectedBody": "Puppet/Hips" } ] } ] },
        { "name": "BodyHit", "components": [ { "type": "CapsuleCollider", "isTrigger": true } ] } ] } ] } })";

// Each test gets its own instance of the template. "Character/..." paths lead to the pose to
// follow and "Puppet/..." paths to the physical bones, with the same names on both sides.
class PuppetContent : public RigTest {
  protected:
    void SetUp() override {
        RigTest::SetUp();
        // The component types must be registered before the template is instantiated, because the
        // JSON refers to them by name.
        RegisterPhysicsTypes();
        guy = &Instantiate(*Template::FromJson(nlohmann::json::parse(kGuy)));
        puppet = guy->transform().Find("Puppet")->gameObject().GetComponent<Puppet>();
    }
    // Paths are relative to the guy's root and must exist, as the result is dereferenced directly.
    Transform& At(const char* path) const { return *guy->transform().Find(path); }
    Rigidbody& BodyAt(const char* path) const {
        return *At(path).gameObject().GetComponent<Rigidbody>();
    }

    GameObject* guy = nullptr;
    Puppet* puppet = nullptr;
};

TEST_F(PuppetContent, TheAuthoredFieldsAndReferencesArrive) {
    ASSERT_NE(puppet, nullptr);
    EXPECT_EQ(puppet->state(), PuppetState::Dead);
    EXPECT_FLOAT_EQ(puppet->blendTime(), 0.5f);
    // A wrong count ends the test here, because the lines below index the second muscle.
    ASSERT_EQ(puppet->muscles().size(), 2u);
    // The root bone is that of the first muscle, the one authored without a joint.
    EXPECT_EQ(puppet->rootBone(), &At("Puppet/Hips"));
    EXPECT_EQ(puppet->muscles()[1].target.Get(), &At("Character/Hips/Leg"));
    EXPECT_EQ(puppet->muscles()[1].joint.Get(),
              At("Puppet/Hips/Leg").gameObject().GetComponent<CharacterJoint>());
    // The lookup goes by the animated target, not by the physical bone, and returns the puppet's
    // own entry, hence the comparison of addresses.
    EXPECT_EQ(puppet->FindMuscle(At("Character/Hips")), &puppet->muscles()[0]);
    EXPECT_EQ(puppet->followers().size(), 1u);
}

TEST_F(PuppetContent, AnAuthoredDeadPuppetIsLimpFromTheStartAndComesAlive) {
    // No frame has run yet, so the authored state must already have reached the bodies and the
    // joint when the instance was made.
    EXPECT_FALSE(BodyAt("Puppet/Hips").isKinematic());
    EXPECT_TRUE(At("Puppet/Hips/Leg").gameObject().GetComponent<CharacterJoint>()->enabled());
    Floor();
    Seconds(1.5f);
    EXPECT_LT(At("Puppet/Hips").position().y, 0.3f);
    // BodyHit is authored without a position, so it can only be at the fallen hips if it was
    // carried there as a follower.
    EXPECT_LT(glm::length(At("Puppet/BodyHit").position() - At("Puppet/Hips").position()), 1e-4f);

    puppet->state(PuppetState::Alive);
    // Slightly longer than the authored blend time of 0.5 s, so the blend is over when the bones
    // are compared.
    Seconds(0.6f);
    EXPECT_TRUE(BodyAt("Puppet/Hips/Leg").isKinematic());
    // The character never moved, so its hips are still at height 1 and the puppet's must have
    // risen from below 0.3 to meet them.
    EXPECT_LT(glm::length(At("Puppet/Hips").position() - At("Character/Hips").position()), 1e-4f);
    EXPECT_LT(glm::length(At("Puppet/Hips/Leg").position() - At("Character/Hips/Leg").position()),
              1e-4f);
}

}  // namespace
}  // namespace engine::testing
