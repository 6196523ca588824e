// Character joints: a limp body hangs from a kinematic one that is carried around, and
// falls free the moment the link is cleared. Every case runs on Bullet's bodies and on the
// position-based ones (Rigidbody::positionBased): the same rules hold for both.

#include "physics_fixture.h"

namespace engine::testing {
namespace {

class Joints : public PhysicsTest, public ::testing::WithParamInterface<bool> {
  protected:
    // A kinematic hand and a limp foot hanging half a metre below it, linked.
    void SetUp() override {
        PhysicsTest::SetUp();
        Floor();
        hand = &Object("hand", {0, 2, 0});
        hand->AddComponent<SphereCollider>().radius(0.1f);
        Rigidbody& handBody = hand->AddComponent<Rigidbody>();
        handBody.isKinematic(true);
        handBody.positionBased(GetParam());
        foot = &Object("foot", {0, 1.5f, 0});
        foot->AddComponent<BoxCollider>().size({0.2f, 0.2f, 0.2f});
        footBody = &foot->AddComponent<Rigidbody>();
        footBody->mass(3);
        footBody->positionBased(GetParam());
        joint = &hand->AddComponent<CharacterJoint>();
        joint->connectedBody(footBody);
    }

    // Carries the hand along +X at 2 m/s for `steps` steps.
    void Carry(int steps) {
        for (int i = 0; i < steps; ++i) {
            Vector3 p = hand->transform().position();
            hand->transform().position(p + Vector3(2 * kStep, 0, 0));
            Steps(1);
        }
    }

    GameObject* hand = nullptr;
    GameObject* foot = nullptr;
    Rigidbody* footBody = nullptr;
    CharacterJoint* joint = nullptr;
};

TEST_P(Joints, ALimpBodyFollowsTheBodyItIsLinkedTo) {
    EXPECT_FALSE(joint->isConnected());  // takes hold at the next step
    Steps(1);
    EXPECT_TRUE(joint->isConnected());
    Carry(100);  // 4 m
    const Vector3 h = hand->transform().position();
    const Vector3 f = foot->transform().position();
    EXPECT_NEAR(h.x, 4, 1e-4f);
    EXPECT_NEAR(glm::length(f - h), 0.5f, 0.05f);  // still hanging at its distance
    EXPECT_GT(f.x, 3.4f);
    EXPECT_GT(f.y, 1.3f);
}

TEST_P(Joints, ClearingTheLinkLetsGoAtOnce) {
    Carry(50);
    joint->connectedBody(nullptr);
    EXPECT_FALSE(joint->isConnected());
    const float x = foot->transform().position().x;
    Carry(100);
    // At 2 m/s from 1.5 m it flies about 1.1 m, slides a little and stays there.
    EXPECT_LT(foot->transform().position().x, x + 2);
    EXPECT_LT(foot->transform().position().y, 0.2f);
    EXPECT_LT(glm::length(footBody->velocity()), 0.05f);
    EXPECT_GT(hand->transform().position().x, x + 3.5f);
}

TEST_P(Joints, ALinkToADestroyedBodyGoesWithIt) {
    Steps(1);
    ASSERT_TRUE(joint->isConnected());
    World::Get().DestroyImmediate(*foot);
    EXPECT_FALSE(joint->isConnected());
    EXPECT_EQ(joint->connectedBody(), nullptr);
    Carry(5);
}

TEST_P(Joints, SwitchingTheCarrierKinematicAndBackKeepsTheLink) {
    Steps(1);
    hand->GetComponent<Rigidbody>()->isKinematic(false);
    hand->GetComponent<Rigidbody>()->useGravity(false);
    Steps(1);
    EXPECT_TRUE(joint->isConnected());
    hand->GetComponent<Rigidbody>()->isKinematic(true);
    Carry(20);
    EXPECT_TRUE(joint->isConnected());
    EXPECT_NEAR(glm::length(foot->transform().position() - hand->transform().position()), 0.5f,
                0.05f);
}

INSTANTIATE_TEST_SUITE_P(Solvers, Joints, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PositionBased" : "Bullet";
                         });

}  // namespace
}  // namespace engine::testing
