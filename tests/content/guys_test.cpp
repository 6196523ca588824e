// The guy templates: written by the generator from the engine's own builders (the files
// must be what it writes now), laid out as the match relies on, with the hands' grips
// apart from their bone joints, and a ragdoll that holds together when it goes limp.

#include <glm/geometric.hpp>

#include "content_fixture.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/colliders.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/puppet.h"
#include "game/guys/body_hit.h"
#include "game/guys/player_body.h"
#include "game/guys/radar_system.h"
#include "tools/content/default_content.h"

namespace content_test {
namespace {

using GuyContent = ContentTest;

TEST_F(GuyContent, TheGeneratedFilesAreWhatTheGeneratorWritesNow) {
    for (const content_tools::ArenaFile& f : content_tools::AllGeneratedFiles()) {
        SCOPED_TRACE(f.path);
        // The generator's content goes through text and back, as the shipped file did, so the two
        // are compared as parsed values. Spacing and key order in the file make no difference, but
        // a value edited by hand does. Each stale file is reported by its path, without stopping
        // at the first.
        const nlohmann::json now = nlohmann::json::parse(f.content.dump());
        EXPECT_TRUE(Shipped(f.path) == now)
            << "assets/" << f.path
            << ".json is out of date: run make_content (tools/make_content.cpp)";
    }
}

// A guy template and whether its guy is expected to be an NPC.
struct Role {
    const char* path;
    bool npc;
};

// Links are compared by address with objects of this same instance, so a reference that resolved
// to nothing, or to some other object, fails even if the names match.
TEST_F(GuyContent, EachGuyIsLaidOutAsTheMatchFindsItOnTheGuysLayers) {
    for (const Role role :
         {Role{"templates/guys/player", false}, Role{"templates/guys/rival", true}}) {
        SCOPED_TRACE(role.path);
        ResetGame();
        engine::GameObject& root =
            engine::Instantiate(engine::Assets::Load<engine::Template>(role.path));
        // The character object and the puppet's object, both direct children of the root.
        PlayerBody* guy =
            root.transform().Find("Character")->gameObject().GetComponent<PlayerBody>();
        ASSERT_NE(guy, nullptr);
        EXPECT_EQ(guy->NPC, role.npc);
        EXPECT_EQ(guy->transform().parent(), &root.transform());
        EXPECT_EQ(guy->gameObject().layer(), GuyLayers::kGuy);
        ASSERT_TRUE(guy->puppet);
        const engine::Transform& puppet = guy->puppet->transform();
        EXPECT_EQ(puppet.parent(), &root.transform());
        // The order of the puppet's children matters: the hips have to come first, so BodyHit,
        // looked up by name below, can't be placed ahead of them.
        EXPECT_EQ(&puppet.GetChild(0), guy->hips.Get());
        EXPECT_NE(puppet.GetChild(0).gameObject().GetComponent<engine::Rigidbody>(), nullptr);
        EXPECT_EQ(guy->puppet->muscles().size(), 16u);
        for (const auto& m : guy->puppet->muscles())
            EXPECT_EQ(m.bone->gameObject().layer(), GuyLayers::kRagdoll);
        // Only the NPC has a navigation agent; the player's reference must be empty.
        EXPECT_EQ(role.npc, static_cast<bool>(guy->agent));

        ASSERT_TRUE(guy->radar);
        EXPECT_EQ(guy->radar->gameObject().layer(), GuyLayers::kRadar);
        EXPECT_EQ(guy->radar->guy.Get(), guy);
        EXPECT_TRUE(engine::LayerInMask(GuyLayers::kGuy, guy->radar->layer));
        const BodyHit* hit = puppet.Find("BodyHit")->gameObject().GetComponent<BodyHit>();
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->myBody.Get(), guy);
        EXPECT_EQ(hit->puppet.Get(), guy->puppet.Get());
        ASSERT_TRUE(hit->capCld);
        EXPECT_TRUE(hit->capCld->isTrigger());

        // The grips hold nothing yet and are not the joints that hold the hands to the arms.
        for (engine::CharacterJoint* grip : {guy->leftJoint.Get(), guy->rightJoint.Get()}) {
            ASSERT_NE(grip, nullptr);
            EXPECT_EQ(grip->connectedBody(), nullptr);
            const auto joints = grip->gameObject().GetComponents<engine::CharacterJoint>();
            // Each hand carries two joints, and their order is part of the layout. The second is
            // the one tied to the parent bone's body, so the grip, which is connected to nothing,
            // has to be the first.
            ASSERT_EQ(joints.size(), 2u);
            EXPECT_EQ(joints[1]->connectedBody(),
                      grip->transform().parent()->gameObject().GetComponent<engine::Rigidbody>());
        }
        EXPECT_EQ(guy->leftFoot->transform().name(), "mixamorig:LeftFoot");
        EXPECT_EQ(guy->rightFoot->transform().name(), "mixamorig:RightFoot");
    }
}

// No scene is loaded here, so the test sets the layer matrix and makes a floor of its own.
TEST_F(GuyContent, ALimpGuyStaysInOnePieceOnTheFloor) {
    UseGuyLayerMatrix();
    engine::World& w = engine::World::Get();
    w.CreateObject("Floor").AddComponent<engine::BoxCollider>().size({20, 1, 20});
    // The floor box is 1 high, so centring it at -0.5 puts its top at 0 and the hip heights below
    // are heights above the floor.
    w.Find("Floor")->transform().position({0, -0.5f, 0});
    engine::GameObject& root =
        engine::Instantiate(engine::Assets::Load<engine::Template>("templates/guys/rival"));
    PlayerBody& guy = *root.GetComponentInChildren<PlayerBody>();
    Frames(10);
    // The guy gets ten frames to settle before going limp, then a second and a half to fall.
    guy.puppet->state(engine::PuppetState::Dead);
    Frames(90);
    for (engine::CharacterJoint* grip : {guy.leftJoint.Get(), guy.rightJoint.Get()}) {
        // A grip sits on the hand, whose parent is the bone its other joint holds it to. If that
        // joint gave way, the two would drift apart past 0.4.
        const engine::Transform& hand = grip->transform();
        EXPECT_LT(glm::distance(hand.position(), hand.parent()->position()), 0.4f)
            << hand.name() << " came off";
    }
    // The lower limit catches a body that fell through the floor, the upper one a body that is
    // still upright.
    EXPECT_GT(guy.hips->position().y, 0.0f);
    EXPECT_LT(guy.hips->position().y, 0.6f) << "the body should lie on the floor";
}

}  // namespace
}  // namespace content_test
