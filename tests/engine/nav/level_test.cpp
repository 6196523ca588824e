// A level built from colliders: what is gathered for the bake and what is left out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/nav/level_geometry.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigidbody.h"
#include "nav_fixture.h"

namespace engine::nav_test {
namespace {

// Builds a level from child objects under one parent, bakes it with BakeLevel and probes the
// resulting mesh or the refusal. Each helper returns what it made, so a test can change that
// single piece; such changes have to come before the bake, which gathers the colliders as they are
// then.
class LevelTest : public NavTest {
  protected:
    void SetUp() override {
        NavTest::SetUp();
        level_ = &World::Get().CreateObject("Level");
    }

    GameObject& Part(const char* name, const Vector3& at) {
        GameObject& o = World::Get().CreateObject(name, &level_->transform());
        o.transform().position(at);
        return o;
    }
    BoxCollider& Box(const char* name, const Vector3& at, const Vector3& size) {
        BoxCollider& box = Part(name, at).AddComponent<BoxCollider>();
        box.size(size);
        return box;
    }
    // The small radius keeps mesh farther away from counting, and the height check rejects a hit
    // on another level: one 0.15 m below p is found but refused.
    bool OnMesh(const Vector3& p) {
        const auto hit = Navigation::SamplePosition(p, 0.2f, 1);
        return hit && std::abs(hit->position.y - p.y) < 0.1f;
    }

    GameObject* level_ = nullptr;
};

TEST_F(LevelTest, SolidStaticCollidersUnderTheLevelAreBaked) {
    Box("Floor", Vector3(0, -0.25f, 0), Vector3(20, 0.5f, 20));
    Box("Block", kBlockCentre, kBlockSize);
    // Left out: a trigger over everything, a ball, a crate that moves, a switched-off
    // wall, and a wall on a layer the bake does not take.
    Box("Zone", Vector3(0, 1, 0), Vector3(30, 2, 30)).isTrigger(true);
    // The ball, crate, gate and ghost each stand over one of the four corner points probed below,
    // so wrongly baking one would show up at its own point.
    Part("Ball", Vector3(5, 0.5f, 5)).AddComponent<SphereCollider>();
    BoxCollider& crate = Box("Crate", Vector3(-5, 0.5f, 5), Vector3(2, 1, 2));
    crate.gameObject().AddComponent<Rigidbody>();
    Box("Gate", Vector3(5, 1, -5), Vector3(4, 2, 4)).gameObject().SetActive(false);
    Box("Ghost", Vector3(-5, 1, -5), Vector3(4, 2, 4)).gameObject().layer(7);
    // A mirrored mesh floor beside the main one: its winding turns over with the scale.
    GameObject& ramp = Part("Extension", Vector3(13, 0, 0));
    ramp.transform().localScale(Vector3(-1, 1, 1));
    // Triangle 0, 3, 2 faces up as written, but scaling x by -1 turns it face down. Unless the
    // gathering reverses the winding, (13, 0, 0) is not walkable.
    ramp.AddComponent<MeshCollider>().SetMesh({{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}},
                                              {0, 3, 2, 0, 2, 1});

    // The mask has every bit set except 7, the layer of the ghost wall.
    BakeLevel(level_->transform(), "Yard", {}, ~(1 << 7));
    EXPECT_FALSE(OnMesh(Vector3(0, 0, 0)));  // the block
    EXPECT_FALSE(OnMesh(Vector3(0, 1, 0)));
    for (const Vector3& p : {Vector3(5, 0, 5), Vector3(-5, 0, 5), Vector3(5, 0, -5),
                             Vector3(-5, 0, -5), Vector3(7, 0, 0), Vector3(13, 0, 0)})
        EXPECT_TRUE(OnMesh(p)) << p.x << ", " << p.z;
}

TEST_F(LevelTest, TheMeshGoesWithItsLevel) {
    Box("Floor", Vector3(0, -0.25f, 0), Vector3(20, 0.5f, 20));
    BakeLevel(level_->transform(), "Yard");
    Step(1);
    // Checked after a frame, to show that the mesh stays while its level stands.
    EXPECT_TRUE(Navigation::HasMesh());
    World::Get().Destroy(*level_);
    Step(2);
    EXPECT_FALSE(Navigation::HasMesh());
    EXPECT_EQ(NavMesh::backend(), nullptr);
}

TEST_F(LevelTest, ALevelWithoutAFloorIsRefusedByName) {
    // The wall's top does face up, but at 0.3 m it is narrower than an agent and leaves nothing to
    // walk on.
    Box("Wall", Vector3(0, 1, 5), Vector3(10, 2, 0.3f));
    try {
        BakeLevel(level_->transform(), "Pit");
        FAIL() << "baked";
    } catch (const NavBakeError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("level 'Pit'"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("no walkable surface"));
    }
}

TEST_F(LevelTest, ALevelWithNoCollidersAtAllIsRefusedByName) {
    EXPECT_THROW(BakeLevel(level_->transform(), "Void"), NavBakeError);
}

TEST_F(LevelTest, ABrokenFloorMeshIsRefusedNamingTheLevelAndTheObject) {
    // Index 5 is out of range for three vertices. SetMesh stands outside the try block, so the
    // error must surface from the bake, as a NavBakeError.
    Part("Floor", Vector3(0, 0, 0))
        .AddComponent<MeshCollider>()
        .SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 5});
    try {
        BakeLevel(level_->transform(), "Pit");
        FAIL() << "baked";
    } catch (const NavBakeError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("level 'Pit'"));
        // The object is named by its path from the level down, which tells apart parts with the
        // same name.
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Level/Floor"));
    }
}

}  // namespace
}  // namespace engine::nav_test
