// MixamoBody finds the rig's key bones by their names, with their bodies and colliders.

#include "toolkit/rigs/mixamo_body.h"

#include "engine/rig/humanoid_ragdoll.h"
#include "rigs_fixture.h"

namespace Korvel::rigs_test {
namespace {

using engine::HumanBone;

// Nothing is added to RigsTest. The tests call OnValidate themselves, since that is the step that
// searches the hierarchy and fills the bones.
class Mixamo : public RigsTest {};

TEST_F(Mixamo, FillsTheKeyBonesOfARagdollWithTheirBodiesAndColliders) {
    engine::GameObject& character = Object("Character");
    engine::BuildHumanoidSkeleton(character.transform());
    engine::GameObject& puppet = Object("Puppet");
    engine::HumanoidRagdoll r = engine::BuildHumanoidRagdoll(puppet, character.transform());

    // The component goes on the puppet, so the search meets the ragdoll's bones and not the
    // character's, which bear the same names.
    MixamoBody& m = puppet.AddComponent<MixamoBody>();
    m.OnValidate();
    EXPECT_EQ(m.hips.mussle.Get(), r.Bone(HumanBone::Hips));
    EXPECT_EQ(m.hips.rb.Get(), r.hips);
    EXPECT_NE(m.hips.collider.Get(), nullptr);
    // body stands for the Spine2 bone, the one entry here whose name does not match its bone.
    EXPECT_EQ(m.body.mussle.Get(), r.Bone(HumanBone::Spine2));
    EXPECT_EQ(m.head.mussle.Get(), r.Bone(HumanBone::Head));
    EXPECT_EQ(m.leftHand.rb.Get(), r.leftHand);
    EXPECT_EQ(m.rightHand.rb.Get(), r.rightHand);
    EXPECT_EQ(m.leftFoot.rb.Get(), r.leftFoot);
    EXPECT_EQ(m.rightFoot.rb.Get(), r.rightFoot);
    // The head top is a marker: a bone without a body or a collider.
    EXPECT_EQ(m.headTop.mussle.Get(), r.Bone(HumanBone::HeadTopEnd));
    EXPECT_EQ(m.headTop.rb.Get(), nullptr);
    EXPECT_EQ(m.headTop.collider.Get(), nullptr);
}

// The search goes down Rig, A, B and finds the hand at depth three before it turns to Rig's second
// child. A breadth-first search would return the shallower hand instead.
TEST_F(Mixamo, TakesTheFirstOfTwoSameNamedBonesDepthFirst) {
    engine::GameObject& rig = Object("Rig");
    engine::GameObject& a = Object("A", &rig.transform());
    engine::GameObject& deep =
        Object("mixamorig:LeftHand", &Object("B", &a.transform()).transform());
    Object("mixamorig:LeftHand", &rig.transform());  // shallower, but after A's subtree
    MixamoBody& m = rig.AddComponent<MixamoBody>();
    m.OnValidate();
    EXPECT_EQ(m.leftHand.mussle.Get(), &deep.transform());
}

TEST_F(Mixamo, ABoneTheRigLacksStaysNone) {
    engine::GameObject& rig = Object("Rig");
    engine::GameObject& hips = Object("mixamorig:Hips", &rig.transform());
    MixamoBody& m = rig.AddComponent<MixamoBody>();
    m.OnValidate();
    // The bone is filled even though it has no body: rb stays null without costing the entry its
    // transform.
    EXPECT_EQ(m.hips.mussle.Get(), &hips.transform());
    EXPECT_EQ(m.hips.rb.Get(), nullptr);
    EXPECT_FALSE(m.head);
    EXPECT_FALSE(m.rightFoot);

    // Filled once: with the hips in place, a later wiring step changes nothing.
    Object("mixamorig:Head", &hips.transform());
    m.OnValidate();
    // A fresh search would find this head, as it lies below the rig, so the empty entry shows that
    // the search was not repeated.
    EXPECT_FALSE(m.head);
}

TEST_F(Mixamo, AComponentAddedToTheRootOfAGuyFindsTheAnimatedBonesFirst) {
    engine::GameObject& guy = Object("Guy");
    // Character is made before Puppet and so comes first among Guy's children. Both hold bones of
    // the same names, and the order of the children decides which set is taken.
    engine::GameObject& character = Object("Character", &guy.transform());
    engine::BuildHumanoidSkeleton(character.transform());
    engine::GameObject& puppet = Object("Puppet", &guy.transform());
    engine::BuildHumanoidRagdoll(puppet, character.transform());
    MixamoBody& m = guy.AddComponent<MixamoBody>();
    m.OnValidate();
    EXPECT_TRUE(m.hips.mussle->IsChildOf(character.transform()));
    // The animated skeleton has no bodies, so rb is null here. To get the ragdoll's bodies the
    // component belongs on the puppet, as in the first test.
    EXPECT_EQ(m.hips.rb.Get(), nullptr);
}

}  // namespace
}  // namespace Korvel::rigs_test
