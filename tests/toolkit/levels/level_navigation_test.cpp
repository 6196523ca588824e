// A level's navigation mesh, baked from its colliders, as the toolkit's random mesh point
// and a level without a floor see it.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/random.h"
#include "engine/nav/level_geometry.h"
#include "engine/nav/navigation.h"
#include "engine/physics/colliders.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "toolkit/core/common_korvel.h"

namespace {

using engine::Vector3;

class LevelNavigation : public ::testing::Test {
  protected:
    void SetUp() override { engine::ResetEngine(); }
    void TearDown() override { engine::ResetEngine(); }

    engine::GameObject& Box(engine::GameObject& level, const char* name, Vector3 position,
                            Vector3 size) {
        engine::GameObject& o = engine::World::Get().CreateObject(name, &level.transform());
        o.transform().localPosition(position);
        o.AddComponent<engine::BoxCollider>().size(size);
        return o;
    }
};

TEST_F(LevelNavigation, RandomMeshPointsLieOnTheBakedGround) {
    engine::GameObject& level = engine::World::Get().CreateObject("Arena");
    Box(level, "Floor", {0, -0.5f, 0}, {12, 1, 12});
    Box(level, "Block", {0, 0.5f, 0}, {2, 1, 2});
    engine::BakeLevel(level.transform(), "Arena");
    ASSERT_TRUE(engine::Navigation::HasMesh());

    engine::Random::InitState(7);
    for (int i = 0; i < 50; ++i) {
        const Vector3 p = Korvel::CommonKorvel::RandomNavMeshPosition();
        EXPECT_LE(std::abs(p.x), 6.0f);
        EXPECT_LE(std::abs(p.z), 6.0f);
        // On the ground, never up on the block: its top is no part of the walkable mesh.
        // (Corners taken across two neighbouring triangles may still span the block's
        // footprint, so the point's x and z are not checked against it.)
        EXPECT_NEAR(p.y, 0.0f, 0.3f);
    }
}

TEST_F(LevelNavigation, ALevelWithoutAFloorIsRefusedByName) {
    engine::GameObject& level = engine::World::Get().CreateObject("Cliffs");
    Box(level, "Pillar", {0, 5, 0}, {0.2f, 10, 0.2f});
    try {
        engine::BakeLevel(level.transform(), "Cliffs");
        FAIL() << "a level without walkable ground was baked";
    } catch (const engine::NavBakeError& e) {
        EXPECT_NE(std::string(e.what()).find("Cliffs"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(engine::Navigation::HasMesh());
}

}  // namespace
