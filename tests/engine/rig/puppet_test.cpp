// The puppet: its ragdoll follows the animated pose while alive, falls and lies limp when
// dead, blends back on revival (on walkable ground), can be dragged by its feet, and is
// seen by triggers in both states.

#include <optional>

#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "rig_fixture.h"

namespace engine::testing {
namespace {

using B = HumanBone;

class PuppetTest : public RigTest {};

TEST_F(PuppetTest, TheStandardRagdollHangsUnderThePuppetWithTheHipsFirst) {
    GameObject& puppetObject = world.CreateObject("Puppet");
    world.CreateObject("BodyHit", &puppetObject.transform());  // made before the ragdoll
    GameObject& character = world.CreateObject("Character");
    BuildHumanoidSkeleton(character.transform());
    HumanoidRagdoll r = BuildHumanoidRagdoll(puppetObject, character.transform());

    Transform& first = puppetObject.transform().GetChild(0);
    EXPECT_EQ(first.name(), "mixamorig:Hips");
    EXPECT_EQ(first.gameObject().GetComponent<Rigidbody>(), r.hips);
    EXPECT_EQ(puppetObject.transform().GetChild(1).name(), "BodyHit");
    EXPECT_EQ(r.puppet->rootBone(), &first);
    EXPECT_EQ(r.puppet->muscles().size(), 16u);
    EXPECT_NE(FindBone(puppetObject.transform(), B::HeadTopEnd), nullptr);
    EXPECT_EQ(
        FindBone(puppetObject.transform(), B::LeftFoot)->gameObject().GetComponent<Rigidbody>(),
        r.leftFoot);
    EXPECT_EQ(
        FindBone(puppetObject.transform(), B::RightHand)->gameObject().GetComponent<Rigidbody>(),
        r.rightHand);
    EXPECT_EQ(&r.leftGrip->gameObject(), &r.leftHand->gameObject());
    EXPECT_EQ(r.leftGrip->connectedBody(), nullptr);

    // Every bone collider leads back to its puppet by an ancestor search.
    for (Collider* c : puppetObject.GetComponentsInChildren<Collider>())
        EXPECT_EQ(c->gameObject().GetComponentInParent<Puppet>(), r.puppet)
            << c->gameObject().name();
}

TEST_F(PuppetTest, BuildingRefusesAnIncompleteSkeletonAndASecondRagdoll) {
    GameObject& puppetObject = world.CreateObject("Puppet");
    GameObject& bare = world.CreateObject("Bare");
    world.CreateObject("mixamorig:Hips", &bare.transform());
    EXPECT_THROW(BuildHumanoidRagdoll(puppetObject, bare.transform()), std::invalid_argument);
    EXPECT_EQ(puppetObject.transform().childCount(), 0);

    GameObject& character = world.CreateObject("Character");
    BuildHumanoidSkeleton(character.transform());
    BuildHumanoidRagdoll(puppetObject, character.transform());
    EXPECT_THROW(BuildHumanoidRagdoll(puppetObject, character.transform()), std::invalid_argument);
}

TEST_F(PuppetTest, AliveTheBonesFollowTheAnimatedPose) {
    Floor();
    Guy g = MakeGuy("Guy", {0, 0, 0});
    EXPECT_EQ(g.puppet().state(), PuppetState::Alive);
    for (const PuppetMuscle& m : g.puppet().muscles()) {
        EXPECT_TRUE(m.bone->gameObject().GetComponent<Rigidbody>()->isKinematic());
        if (m.joint) {
            EXPECT_FALSE(m.joint->enabled());
        }
    }

    // The character walks off and raises its left arm forward, as an animator would pose it.
    for (int i = 0; i < 60; ++i) {
        g.character->transform().position({0.05f * i, 0, 0});
        g.Animated(B::LeftArm).localRotation(AngleAxis(-1.5f * i, kRight));
        Frames(1);
        ASSERT_LT(FollowError(g), 1e-4f) << "frame " << i;
    }
    const Vector3 hand = g.Animated(B::LeftHand).position();
    EXPECT_NEAR(hand.y, 1.44f, 0.02f);  // straight ahead at shoulder height
    EXPECT_NEAR(glm::length(g.Ragdoll(B::LeftHand).position() - hand), 0, 1e-4f);
    EXPECT_NEAR(glm::length(Vector3(g.Ragdoll(B::LeftHand).rotation() * kUp) -
                            Vector3(g.Animated(B::LeftHand).rotation() * kUp)),
                0, 1e-4f);

    // The physics world has them there too: a query finds the raised hand.
    Physics::SyncTransforms();
    bool found = false;
    for (Collider* c :
         Physics::OverlapSphere(g.Ragdoll(B::LeftHand).TransformPoint({0, -0.06f, 0}), 0.02f))
        found = found || &c->gameObject() == &g.Ragdoll(B::LeftHand).gameObject();
    EXPECT_TRUE(found);
}

TEST_F(PuppetTest, ALimpPuppetFallsAndLiesAtRestOnTheFloor) {
    Floor();
    Guy g = MakeGuy("Guy", {0, 0, 0});
    Frames(2);
    g.puppet().state(PuppetState::Dead);
    for (const PuppetMuscle& m : g.puppet().muscles()) {
        EXPECT_FALSE(m.bone->gameObject().GetComponent<Rigidbody>()->isKinematic());
        if (m.joint) {
            EXPECT_TRUE(m.joint->enabled());
        }
    }
    // The character's pose no longer matters.
    g.character->transform().position({3, 0, 0});
    Seconds(4);

    const Vector3 hips = g.Ragdoll(B::Hips).position();
    EXPECT_LT(hips.y, 0.3f);
    EXPECT_GT(hips.y, 0.05f);
    // Toppling from standing, round bones rolling a little on the floor.
    EXPECT_LT(glm::length(Vector3(hips.x, 0, hips.z)), 1.5f);
    EXPECT_LT(FastestBody(g), 0.1f);
    // In one piece, and above the floor.
    for (const PuppetMuscle& m : g.puppet().muscles()) {
        EXPECT_GT(m.bone->position().y, -0.05f) << m.bone->name();
        EXPECT_LT(glm::length(m.bone->position() - hips), 1.0f) << m.bone->name();
    }
}

TEST_F(PuppetTest, GoingLimpKeepsTheSpeedThePoseWasMovingAt) {
    Floor();
    Guy g = MakeGuy("Guy", {0, 0, 0});
    Frames(1);
    // Running along +X at 4 m/s.
    for (int i = 1; i <= 30; ++i) {
        g.character->transform().position({4 * kFrame * i, 0, 0});
        Frames(1);
    }
    g.puppet().state(PuppetState::Dead);
    const float x = g.Ragdoll(B::Hips).position().x;
    Frames(6);
    EXPECT_GT(g.Ragdoll(B::Hips).position().x - x, 4 * 0.1f * 0.7f);
}

TEST_F(PuppetTest, RevivalBlendsFromWhereTheBodyLiesBackToThePose) {
    Floor();
    Guy g = MakeGuy("Guy", {0, 0, 0});
    Frames(1);
    g.puppet().state(PuppetState::Dead);
    Seconds(2);
    const Vector3 lying = g.Ragdoll(B::Hips).position();
    const Vector3 standing = g.Animated(B::Hips).position();
    ASSERT_GT(glm::length(standing - lying), 0.6f);

    g.puppet().state(PuppetState::Alive);
    EXPECT_TRUE(g.puppet().isBlending());
    for (const PuppetMuscle& m : g.puppet().muscles()) {
        EXPECT_TRUE(m.bone->gameObject().GetComponent<Rigidbody>()->isKinematic());
        if (m.joint) {
            EXPECT_FALSE(m.joint->enabled());
        }
    }
    Frames(1);
    // On its way: past where it lay, short of the pose.
    const float early = glm::length(g.Ragdoll(B::Hips).position() - standing);
    EXPECT_LT(early, glm::length(standing - lying));
    EXPECT_GT(early, 0.2f);
    float previous = early;
    for (int i = 0; i < 8; ++i) {
        Frames(1);
        const float now = glm::length(g.Ragdoll(B::Hips).position() - standing);
        EXPECT_LE(now, previous + 1e-5f);
        previous = now;
    }
    // Still in one piece mid-blend: each bone stays near its rest distance from its parent.
    const float shin =
        glm::length(g.Ragdoll(B::LeftFoot).position() - g.Ragdoll(B::LeftLeg).position());
    EXPECT_NEAR(shin, 0.42f, 0.03f);

    Seconds(0.3f);
    EXPECT_FALSE(g.puppet().isBlending());
    EXPECT_LT(FollowError(g), 1e-4f);
}

TEST_F(PuppetTest, WithAReviveRootTheGuyGetsUpWhereTheBodyLies) {
    Floor();
    Guy g = MakeGuy("Guy", {0, 0, 0});
    g.puppet().reviveRoot(&g.character->transform());
    Frames(1);
    g.puppet().state(PuppetState::Dead);
    g.ragdoll.hips->velocity({0, 0, 3});  // knocked away
    Seconds(2);
    const Vector3 lies = g.Ragdoll(B::Hips).position();
    ASSERT_GT(lies.z, 0.5f);
    // It rode along below the body, keeping its height, all the while.
    EXPECT_NEAR(g.character->transform().position().x, lies.x, 1e-4f);
    EXPECT_NEAR(g.character->transform().position().z, lies.z, 1e-4f);
    EXPECT_EQ(g.character->transform().position().y, 0);

    g.puppet().state(PuppetState::Alive);
    const Vector3 at = g.character->transform().position();
    EXPECT_NEAR(at.x, lies.x, 1e-4f);
    EXPECT_NEAR(at.z, lies.z, 1e-4f);
    EXPECT_EQ(at.y, 0);
    Seconds(0.5f);
    EXPECT_LT(FollowError(g), 1e-4f);

    // Going limp does not move it.
    g.puppet().state(PuppetState::Dead);
    EXPECT_EQ(g.character->transform().position(), at);
}

TEST_F(PuppetTest, ABodyAtRestBeyondTheWalkableGroundGetsUpOnItsNearestPoint) {
    // An arena: the ground walkable up to a wall at x = 3; beyond it, floor no walker may
    // reach, where a body thrown over the wall comes down.
    Floor();
    GameObject& wall = world.CreateObject("wall");
    wall.transform().position({3.25f, 0.6f, 0});
    wall.AddComponent<BoxCollider>().size({0.5f, 1.2f, 20});
    NavBakeInput arena;
    arena.AddBox({-3.5f, -0.25f, 0}, {13, 0.5f, 20}, NavSurface::Walkable);
    arena.AddBox({3.25f, 0.6f, 0}, {0.5f, 1.2f, 20}, NavSurface::Obstacle);
    Navigation::Bake(arena, "arena");

    Guy g = MakeGuy("Guy", {5, 0, 1});
    g.puppet().reviveRoot(&g.character->transform());
    Frames(1);
    g.puppet().state(PuppetState::Dead);
    Seconds(2);
    const Vector3 lies = g.Ragdoll(B::Hips).position();
    ASSERT_GT(lies.x, 3.5f);

    g.puppet().state(PuppetState::Alive);
    const Vector3 at = g.character->transform().position();
    EXPECT_LT(at.x, 3);  // this side of the wall
    EXPECT_GT(at.x, 2);  // and as near the body as a walker gets
    EXPECT_NEAR(at.z, lies.z, 0.3f);
    const std::optional<NavMeshHit> ground = Navigation::SamplePosition(at, 0.05f, -1);
    ASSERT_TRUE(ground.has_value());
    EXPECT_NEAR(glm::length(ground->position - at), 0, 0.05f);
}

TEST_F(PuppetTest, ABoneGoesLimpNoFasterThanItsLimitWhateverThePoseJumpedBy) {
    Floor();
    Guy g = MakeGuy("Guy", {0, 0, 0});
    Frames(1);
    // The whole pose put 2 m away within a step: 100 m/s, were the bones to take it whole.
    g.character->transform().position({2, 0, 0});
    Frames(2);
    g.puppet().state(PuppetState::Dead);
    Frames(1);
    EXPECT_LE(FastestBody(g), 6.001f);
    EXPECT_GT(FastestBody(g), 3);  // still on its way, as a knocked-down body should be
}

TEST_F(PuppetTest, SettingTheStateItIsInChangesNothing) {
    Floor();
    Guy g = MakeGuy("Guy", {0, 0, 0});
    Frames(1);
    g.puppet().state(PuppetState::Alive);
    EXPECT_FALSE(g.puppet().isBlending());
    g.puppet().state(PuppetState::Dead);
    Seconds(1);
    const Vector3 hips = g.Ragdoll(B::Hips).position();
    g.puppet().state(PuppetState::Dead);
    Frames(1);
    EXPECT_LT(glm::length(g.Ragdoll(B::Hips).position() - hips), 0.05f);
}

// Dragged by the feet from however it came to lie: knocked over forwards, backwards, to
// either side (degrees of the push's heading, 0 = +Z).
class Drag : public RigTest, public ::testing::WithParamInterface<float> {};

TEST_P(Drag, AJointOnEachFootDragsTheBodyAlongAndClearingThemLetsGo) {
    Floor();
    Guy g = MakeGuy("Fainted", {0, 0, 0});
    Frames(1);
    g.puppet().state(PuppetState::Dead);
    const float heading = glm::radians(GetParam());
    g.ragdoll.hips->velocity(Vector3(std::sin(heading), 0, std::cos(heading)) * 2.0f);
    Seconds(2);

    // A carrier's two kinematic hands take the feet where they lie, and walk off along +X.
    CharacterJoint* grips[2];
    GameObject* hands[2];
    Rigidbody* feet[2] = {g.ragdoll.leftFoot, g.ragdoll.rightFoot};
    for (int i = 0; i < 2; ++i) {
        hands[i] = &world.CreateObject(i == 0 ? "carrier left hand" : "carrier right hand");
        hands[i]->transform().position(feet[i]->transform().position() + Vector3(0, 0.25f, 0));
        hands[i]->AddComponent<SphereCollider>().radius(0.04f);
        hands[i]->AddComponent<Rigidbody>().isKinematic(true);
        grips[i] = &hands[i]->AddComponent<CharacterJoint>();
        // As loose as the ragdoll's own grips: a held foot swings freely about the hand.
        grips[i]->lowTwistLimit(-120);
        grips[i]->highTwistLimit(120);
        grips[i]->swing1Limit(85);
        grips[i]->swing2Limit(120);
        grips[i]->connectedBody(feet[i]);
    }
    const Vector3 hipsBefore = g.Ragdoll(B::Hips).position();
    const float speed = 1.7f;  // a carrier's walk
    float stretch = 0;         // of the grips, beyond the 0.25 m they took hold at
    auto walk = [&](float seconds) {
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            for (GameObject* h : hands)
                h->transform().position(h->transform().position() + Vector3(speed * kFrame, 0, 0));
            Frames(1);
            for (int i = 0; i < 2; ++i)
                if (grips[i]->isConnected())
                    stretch = std::max(stretch, glm::length(feet[i]->transform().position() -
                                                            hands[i]->transform().position()) -
                                                    0.25f);
        }
    };
    walk(3);
    EXPECT_TRUE(grips[0]->isConnected());
    EXPECT_TRUE(grips[1]->isConnected());
    EXPECT_LT(stretch, 0.2f);
    const Vector3 hips = g.Ragdoll(B::Hips).position();
    EXPECT_GT(hips.x - hipsBefore.x, 3 * speed - 1.5f);            // it came along
    EXPECT_LT(hips.x, hands[0]->transform().position().x - 0.3f);  // behind the hands
    EXPECT_LT(hips.y, 0.6f);                                       // on the ground, dragged
    for (const PuppetMuscle& m : g.puppet().muscles())
        EXPECT_LT(glm::length(m.bone->position() - hips), 1.2f) << m.bone->name() << " came apart";

    for (CharacterJoint* j : grips) j->connectedBody(nullptr);
    EXPECT_FALSE(grips[0]->isConnected());
    const float released = g.Ragdoll(B::Hips).position().x;
    walk(2);
    EXPECT_LT(g.Ragdoll(B::Hips).position().x - released, 1.0f);
    EXPECT_GT(hands[0]->transform().position().x - g.Ragdoll(B::Hips).position().x, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(LyingEveryWay, Drag, ::testing::Values(0.0f, 90.0f, 180.0f, 270.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return "Pushed" + std::to_string(static_cast<int>(info.param));
                         });

TEST_F(PuppetTest, TheCarriersOwnGripsAreNotThePuppetsToSwitch) {
    Guy g = MakeGuy("Guy", {0, 0, 0});
    EXPECT_TRUE(g.ragdoll.leftGrip->enabled());
    g.puppet().state(PuppetState::Dead);
    EXPECT_TRUE(g.ragdoll.leftGrip->enabled());
    g.puppet().state(PuppetState::Alive);
    EXPECT_TRUE(g.ragdoll.rightGrip->enabled());
}

TEST_F(PuppetTest, TriggersSeeTheBonesAliveAndLimp) {
    Floor();
    Guy g = MakeGuy("Guy", {0, 0, 0});
    // Alive: a trigger round the shins, walked through by kinematic bones, sees them where
    // something limp is near (a ball floating above it: a pick-up trigger rides on a limp
    // body); one they walk through far from anything limp sees nothing.
    TriggerSpy& legs =
        Trigger("legs", {0, 0.3f, 2}, {1, 0.4f, 0.5f}).gameObject().AddComponent<TriggerSpy>();
    TriggerSpy& far =
        Trigger("far", {0, 0.3f, 0}, {1, 0.4f, 0.3f}).gameObject().AddComponent<TriggerSpy>();
    GameObject& ball = world.CreateObject("ball");
    ball.transform().position({0.8f, 1.5f, 2.2f});
    ball.AddComponent<SphereCollider>().radius(0.1f);
    Rigidbody& floating = ball.AddComponent<Rigidbody>();
    floating.positionBased(true);
    floating.useGravity(false);
    for (int i = 0; i < 90; ++i) {
        g.character->transform().position({0, 0, 1.5f * kFrame * i});
        Frames(1);
    }
    EXPECT_TRUE(legs.Saw("mixamorig:LeftLeg"));
    EXPECT_TRUE(legs.Saw("mixamorig:RightLeg"));
    EXPECT_TRUE(far.entered.empty());
    World::Get().DestroyImmediate(ball);

    // Limp and long at rest: a trigger that comes to the body still sees it.
    g.puppet().state(PuppetState::Dead);
    Seconds(4);
    ASSERT_LT(FastestBody(g), 0.05f);
    const Vector3 hips = g.Ragdoll(B::Hips).position();
    BoxCollider& late = Trigger("late", hips + Vector3(5, 0, 0), {0.6f, 0.6f, 0.6f});
    TriggerSpy& spy = late.gameObject().AddComponent<TriggerSpy>();
    Frames(3);
    EXPECT_FALSE(spy.Saw("mixamorig:Hips"));
    late.transform().position(hips);
    Frames(3);
    EXPECT_TRUE(spy.Saw("mixamorig:Hips"));
    EXPECT_GT(spy.stays, 0);
}

TEST_F(PuppetTest, TheBonesMeetNeitherEachOtherNorTheTriggersUnderThePuppet) {
    Guy g = MakeGuy("Guy", {0, 0, 0});
    Guy other = MakeGuy("Other", {3, 0, 0});
    GameObject& hit = world.CreateObject("BodyHit", &g.puppetObject->transform());
    CapsuleCollider& pickUp = hit.AddComponent<CapsuleCollider>();
    pickUp.isTrigger(true);
    pickUp.height(2);
    TriggerSpy& spy = hit.AddComponent<TriggerSpy>();
    // The trigger came after the muscles were bound: enabling the puppet again picks it up.
    g.puppet().enabled(false);
    g.puppet().enabled(true);
    const std::vector<Collider*> bones = g.puppetObject->GetComponentsInChildren<Collider>();
    for (Collider* a : bones)
        for (Collider* b : bones)
            EXPECT_EQ(Physics::GetIgnoreCollision(*a, *b), a != b && (a != &pickUp || b != &pickUp))
                << a->gameObject().name() << " / " << b->gameObject().name();
    // Limp, as a pick-up trigger's body is: its own bones never count.
    g.puppet().state(PuppetState::Dead);
    Frames(3);
    EXPECT_TRUE(spy.entered.empty());
    // Another guy's bones still count, standing.
    other.root->transform().position({0.2f, 0, 0});
    Frames(3);
    EXPECT_TRUE(spy.Saw("mixamorig:Hips"));
    EXPECT_FALSE(
        Physics::GetIgnoreCollision(*g.ragdoll.hips->gameObject().GetComponent<Collider>(),
                                    *other.ragdoll.hips->gameObject().GetComponent<Collider>()));
}

TEST_F(PuppetTest, FollowersRideOnTheHipsInBothStates) {
    Floor();
    Guy g = MakeGuy("Guy", {0, 0, 0});
    GameObject& bodyHit = world.CreateObject("BodyHit", &g.puppetObject->transform());
    CapsuleCollider& cap = bodyHit.AddComponent<CapsuleCollider>();
    cap.isTrigger(true);
    g.puppet().followers().emplace_back(bodyHit.transform());

    g.character->transform().position({1, 0, 0});
    Frames(1);
    EXPECT_LT(glm::length(bodyHit.transform().position() - g.Ragdoll(B::Hips).position()), 1e-4f);
    g.puppet().state(PuppetState::Dead);
    Seconds(2);
    EXPECT_LT(glm::length(bodyHit.transform().position() - g.Ragdoll(B::Hips).position()), 1e-4f);
    EXPECT_LT(bodyHit.transform().position().y, 0.3f);
}

TEST_F(PuppetTest, ASwitchedOffGuyComesBackAliveOnThePose) {
    Floor();
    Guy g = MakeGuy("Guy", {0, 0, 0});
    Frames(1);
    g.puppet().state(PuppetState::Dead);
    Seconds(1);
    // Delivered: the body floats away and the guy is switched off, then reborn elsewhere.
    g.root->SetActive(false);
    Frames(2);
    g.root->transform().position({5, 0, 5});
    g.root->SetActive(true);
    g.puppet().state(PuppetState::Alive);
    Seconds(0.5f);
    EXPECT_LT(FollowError(g), 1e-4f);
    EXPECT_NEAR(g.Ragdoll(B::Hips).position().x, 5, 1e-3f);
    // And the physics has it there: nothing is left at the old place.
    Physics::SyncTransforms();
    EXPECT_TRUE(Physics::OverlapSphere({0, 0.15f, 0}, 0.5f, LayerBit(8)).empty());
}

}  // namespace
}  // namespace engine::testing
