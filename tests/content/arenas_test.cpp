// The arenas of the shipped level list: each one loads, passes the level checks, gives
// eight guys room to be born, has somewhere to deliver, and bakes a navigation mesh on
// which every birth place and every hole can be reached.

#include <glm/geometric.hpp>
#include <set>

#include "content_fixture.h"
#include "engine/anim/humanoid.h"
#include "engine/nav/level_geometry.h"
#include "engine/physics/colliders.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/humanoid_ragdoll.h"
#include "engine/rig/puppet.h"
#include "engine/rig/rig_system.h"
#include "engine/scene/game_object.h"
#include "game/guys/score_hole.h"
#include "game/match/content_checks.h"
#include "game/match/level_controller.h"
#include "toolkit/core/korvel_extensions_scene.h"

namespace content_test {
namespace {

using ArenaContent = ContentTest;

// Reads the scene as raw JSON, without loading it into a world, so the paths come back in list
// order with duplicates kept. FindComponent looks at a node's own components and not at its
// children, so the controller has to sit on a top-level object of the scene. An empty result gives
// the loops in the tests below nothing to run, and the size check in the next test is what reports
// it.
std::vector<std::string> ListedLevels() {
    std::vector<std::string> out;
    nlohmann::json scene = engine::content::ReadFile("scenes/main");
    for (nlohmann::json& o : scene["objects"])
        if (nlohmann::json* list = FindComponent(o, "LevelControllerPuzzle"))
            for (const nlohmann::json& level : (*list)["levelList"])
                out.push_back(level["levelPrefab"]);
    return out;
}

TEST_F(ArenaContent, TheListHoldsAtLeastThreeArenasOfDifferentShapes) {
    const std::vector<std::string> levels = ListedLevels();
    ASSERT_GE(levels.size(), 3u);
    std::set<std::string> shapes;
    for (const std::string& path : levels) {
        nlohmann::json file = Shipped(path);
        nlohmann::json* floor = FindNode(file["template"], "Floor");
        ASSERT_NE(floor, nullptr) << path;
        nlohmann::json* holes = FindNode(file["template"], "Holes");
        ASSERT_NE(holes, nullptr) << path;
        // An arena's shape is its floor size joined with its number of holes: a floor of [20,1,20]
        // with two holes gives "[20,1,20] 2". Two arenas with equal keys collapse into one set
        // entry and fail the final count, as would one path listed twice.
        shapes.insert((*FindComponent(*floor, "BoxCollider"))["size"].dump() + " " +
                      std::to_string((*holes)["children"].size()));
    }
    EXPECT_EQ(shapes.size(), levels.size());
}

TEST_F(ArenaContent, EachArenaHasEightBirthPlacesABornPlaceHolesAndAMeshThatReachesThem) {
    for (const std::string& path : ListedLevels()) {
        SCOPED_TRACE(path);
        ResetGame();
        auto& level = engine::Assets::Load<engine::Template>(path);
        // The template is checked before anything is built from it. A failure here is recorded and
        // the test goes on, so the checks on the instance still report their own findings.
        EXPECT_NO_THROW(CheckLevelTemplate(level));
        engine::GameObject& root = engine::Instantiate(level);
        EXPECT_NE(Korvel::KorvelExtensions::FindChildByName(root.transform(), "BornPlace"),
                  nullptr);
        const LevelController* controller = root.GetComponentInChildren<LevelController>();
        ASSERT_NE(controller, nullptr);
        ASSERT_EQ(controller->bornPlaces.size(), 8u);

        const std::vector<ScoreHole*> holes = root.GetComponentsInChildren<ScoreHole>();
        ASSERT_FALSE(holes.empty());
        for (const ScoreHole* hole : holes) {
            EXPECT_EQ(hole->gameObject().layer(), GuyLayers::kHole);
            // The hole's own layer field is a mask that has to include the guys' layer, while the
            // object's layer checked above is a single layer number.
            EXPECT_TRUE(engine::LayerInMask(GuyLayers::kGuy, hole->layer));
            EXPECT_GT(hole->score, 0);
        }

        // Baking has to come before the sampling and path queries below, which ask about this
        // mesh. It stops the test on failure, since their answers would mean nothing without it.
        ASSERT_NO_THROW(engine::BakeLevel(root.transform(), level.name()));
        // Keyed by x and z alone, so two places one above the other count as the same spot.
        std::set<std::pair<float, float>> places;
        for (const auto& place : controller->bornPlaces) {
            ASSERT_TRUE(place);
            const engine::Vector3 p = place->position();
            places.insert({p.x, p.z});
            const auto on = engine::Navigation::SamplePosition(p, 0.3f, -1);
            EXPECT_TRUE(on.has_value()) << "birth place " << place->name() << " off the mesh";
            for (const ScoreHole* hole : holes) {
                const engine::Vector3 h = hole->transform().position();
                const engine::Vector3 half =
                    hole->gameObject().GetComponent<engine::BoxCollider>()->size() * 0.5f;
                // A place lies in a hole only if it is within reach on both axes, where reach is
                // half the hole's size plus 0.35. For a hole 2 wide and 2 deep that is 1.35: a
                // place 1.2 off in x and 1 off in z fails, one 1.5 off in x passes whatever its z.
                EXPECT_FALSE(std::abs(p.x - h.x) < half.x + 0.35f &&
                             std::abs(p.z - h.z) < half.z + 0.35f)
                    << place->name() << " starts in " << hole->name();
            }
        }
        EXPECT_EQ(places.size(), 8u) << "two birth places share a spot";

        // Every hole can be walked to from the first birth place.
        const engine::Vector3 from = controller->bornPlaces[0]->position();
        for (const ScoreHole* hole : holes) {
            engine::NavMeshPath route;
            EXPECT_TRUE(
                engine::Navigation::CalculatePath(from, hole->transform().position(), -1, route));
            // Checked apart from the return value, so that a route which is found but stops short
            // of the hole still fails.
            EXPECT_EQ(route.status, engine::NavMeshPathStatus::Complete) << hole->name();
        }
    }
}

// The walls are low enough to see over; their air walls keep in a body knocked down in
// mid-leap right next to one and thrown at it as fast as a limp body goes.
TEST_F(ArenaContent, ABodyThrownAtAWallFromMidLeapStaysInTheArena) {
    engine::RegisterRigTypes();
    for (const std::string& path : ListedLevels()) {
        SCOPED_TRACE(path);
        ResetGame();
        engine::GameObject& root =
            engine::Instantiate(engine::Assets::Load<engine::Template>(path));
        const engine::Vector3 floor =
            Korvel::KorvelExtensions::FindChildByName(root.transform(), "Floor")
                ->gameObject()
                .GetComponent<engine::BoxCollider>()
                ->size();
        // Half the floor less 0.5 on each side, so a floor 20 wide gives 9.5. The limits are
        // compared with world positions, which relies on the arena being centred on the origin.
        const float halfX = floor.x / 2 - 0.5f, halfZ = floor.z / 2 - 0.5f;  // inside the walls

        engine::World& world = engine::World::Get();
        engine::GameObject& guy = world.CreateObject("Guy");
        guy.transform().position({halfX - 0.8f, 0.6f, 0.5f});  // a leap's height, by the wall
        engine::GameObject& character = world.CreateObject("Character", &guy.transform());
        engine::BuildHumanoidSkeleton(character.transform());
        engine::GameObject& puppet = world.CreateObject("Puppet", &guy.transform());
        // The skeleton has to be built first, because the ragdoll is made from the character's
        // transforms.
        const engine::HumanoidRagdoll ragdoll = engine::BuildHumanoidRagdoll(
            puppet, character.transform(), {.layer = GuyLayers::kRagdoll});
        for (int i = 0; i < 2; ++i) world.Frame(kFrame);
        // The puppet goes limp before the velocities are set, so whatever the state change does to
        // the bodies comes before the throw.
        ragdoll.puppet->state(engine::PuppetState::Dead);
        // Every muscle gets the same velocity, so the body starts out as one piece. At 20 a second
        // the 0.8 to the limit takes 0.04 seconds, under three frames, in which it climbs by about
        // half a unit.
        for (const engine::PuppetMuscle& m : ragdoll.puppet->muscles())
            m.bone->gameObject().GetComponent<engine::Rigidbody>()->velocity({20, 12, 0});
        // Three seconds at 60 frames a second. The positions are read only afterwards, so what
        // counts is where the body ends up.
        for (int i = 0; i < 180; ++i) world.Frame(kFrame);

        // Each bone is checked by itself, so a single limb through the wall or the floor fails the
        // arena. The small negative height allows for a bone sinking slightly into the floor.
        for (const engine::PuppetMuscle& m : ragdoll.puppet->muscles()) {
            const engine::Vector3 p = m.bone->position();
            EXPECT_LT(std::abs(p.x), halfX) << m.bone->name();
            EXPECT_LT(std::abs(p.z), halfZ) << m.bone->name();
            EXPECT_GT(p.y, -0.05f) << m.bone->name();
        }
    }
}

}  // namespace
}  // namespace content_test
