// PathBuilder as a level's editor uses it: fresh points to drag, then a path through them
// with the builder moved to the origin and the points left where they stand.

#include "toolkit/paths/path_builder.h"

#include <string>

#include "engine/scene/content_build.h"
#include "tests/toolkit/paths/paths_fixture.h"
#include "toolkit/core/korvel_string_extensions.h"
#include "toolkit/rigs/target_pose.h"

namespace paths_test {
namespace {

using engine::Vector3;
using Korvel::KorvelStringExtensions;

// Built with the colouring helper because the search in the log covers the colour markup as well
// as the words.
const std::string kPointsLess2 = KorvelStringExtensions::AddColor("Points less 2", {1, 0, 0, 1});
const std::string kNoPoint = KorvelStringExtensions::AddColor("No point in child", {1, 0, 0, 1});

// Ties the requested count to the children left behind and to the complaint, which are separate
// matters: 1 complains but still makes its point, while 0 and -2 complain and leave none.
struct PointsCase {
    int points;
    int children;
    bool complains;
};

TEST_F(PathsTest, SetPointsReplacesTheChildrenWithFreshPoints) {
    const PointsCase cases[] = {{0, 0, true}, {-2, 0, true}, {1, 1, true}, {3, 3, false}};
    for (const PointsCase& c : cases) {
        SCOPED_TRACE(c.points);
        engine::GameObject& o = world.CreateObject("Builder");
        // Away from the origin, so the position check below tells world from local: a point left
        // at local zero would stand at (2, 0, 1).
        o.transform().position({2, 0, 1});
        // Two old children, so that a loop which removes while it counts up, and so skips the
        // second, would be caught.
        world.CreateObject("Old", &o.transform());
        world.CreateObject("Older", &o.transform());
        auto& builder = o.AddComponent<PathBuilder>();
        builder.points = c.points;

        // Created in each round, after the setup, so a complaint from an earlier row cannot count
        // for this one.
        engine::LogCapture log;
        builder.SetPoints();
        EXPECT_EQ(log.Contains(kPointsLess2), c.complains);
        ASSERT_EQ(o.transform().childCount(), c.children);
        for (int i = 0; i < c.children; ++i) {
            engine::Transform& point = o.transform().GetChild(i);
            EXPECT_EQ(point.name(), "Point");
            EXPECT_NE(point.gameObject().GetComponent<TargetPose>(), nullptr);
            ExpectNear(point.position(), {0, 0, 0});
        }
        world.DestroyImmediate(o);
    }
}

TEST_F(PathsTest, BuildRunsThePathThroughTheChildrenAndLeavesThemWhereTheyStood) {
    engine::GameObject& o = world.CreateObject("Builder");
    o.transform().position({5, 0, 0});
    // The points differ by 3 in X and 4 in Z, which makes the straight path between them exactly 5
    // long.
    const Vector3 a{1, 0, 2}, b{4, 0, 6};
    // Placed in world space under a builder at (5, 0, 0), so A's local position is (-4, 0, 2).
    // Moving the builder to the origin without putting the children back would leave A standing
    // there.
    world.CreateObject("A", &o.transform()).transform().position(a);
    world.CreateObject("B", &o.transform()).transform().position(b);
    auto& builder = o.AddComponent<PathBuilder>();

    int heard = 0;
    builder.Build();
    ASSERT_TRUE(builder.pathComponent);
    EXPECT_EQ(builder.pathComponent.Get(), o.GetComponent<engine::PathCreator>());
    // Can be added only now, since the first Build() creates the component. The count therefore
    // covers the second build alone and must end at 1.
    builder.pathComponent->pathUpdated.Add(nullptr, [&] { ++heard; });

    ExpectNear(o.transform().position(), {0, 0, 0});
    ExpectNear(o.transform().GetChild(0).position(), a);
    ExpectNear(o.transform().GetChild(1).position(), b);
    const engine::VertexPath& path = builder.pathComponent->path();
    EXPECT_NEAR(path.length(), 5, 1e-4f);
    ExpectNear(path.GetPointAtDistance(0, engine::EndOfPathInstruction::Stop), a);
    ExpectNear(path.GetPointAtDistance(5, engine::EndOfPathInstruction::Stop), b);

    // Built again after a point moved: the same component, told of the change.
    o.transform().GetChild(1).position({4, 0, 2});
    builder.Build();
    // A second component would leave others, such as a follower, holding the outdated path.
    EXPECT_EQ(o.GetComponents<engine::PathCreator>().size(), 1u);
    EXPECT_EQ(heard, 1);
    // Asks for the path again and does not reuse the reference taken before the rebuild. From (1,
    // 0, 2) to the moved (4, 0, 2) is 3.
    EXPECT_NEAR(builder.pathComponent->path().length(), 3, 1e-4f);
}

TEST_F(PathsTest, BuildWithoutChildrenSaysSoAndLeavesAnEmptyPath) {
    auto& builder = world.CreateObject("Builder").AddComponent<PathBuilder>();
    engine::LogCapture log;
    builder.Build();
    EXPECT_TRUE(log.Contains(kNoPoint));
    // The component is made even when there are no points, so the path can still be read and
    // reports zero length and zero points.
    ASSERT_TRUE(builder.pathComponent);
    EXPECT_EQ(builder.pathComponent->path().length(), 0);
    EXPECT_EQ(builder.pathComponent->path().NumPoints(), 0);
}

TEST_F(PathsTest, SetPointsThenBuildGivesAPathOnceThePointsAreMoved) {
    auto& builder = world.CreateObject("Builder").AddComponent<PathBuilder>();
    builder.points = 3;
    builder.SetPoints();
    engine::Transform& self = builder.transform();
    // SetPoints() leaves all three points at the origin, so they must be spread out before Build()
    // to give a path with any length: 3 + 3 = 6.
    self.GetChild(0).position({0, 0, 0});
    self.GetChild(1).position({3, 0, 0});
    self.GetChild(2).position({6, 0, 0});
    builder.Build();
    EXPECT_NEAR(builder.pathComponent->path().length(), 6, 1e-4f);
}

TEST_F(PathsTest, AContentFileSetsTheBuilderAndTheFollower) {
    // The references name the object "Track", and the checks below expect them to arrive at the
    // PathCreator on it.
    const nlohmann::json objects = nlohmann::json::parse(R"([
        {"name": "Track", "components": [{"type": "PathCreator", "anchors": [[0, 0, 0], [0, 0, 4]]},
            {"type": "PathBuilder", "pathComponent": "Track", "points": 4}]},
        {"name": "Cart", "components": [{"type": "PathNewFollower", "pathComponent": "Track",
            "endOfPathInstruction": "Reverse", "speed": 2.5, "run": true, "distanceTravelled": 1}]}
    ])");
    {
        // The steps go in this order because a reference may name an object that is added later:
        // all objects first, then the references, then Finish(). The block ends the builder before
        // the results are checked.
        engine::ContentBuilder build(engine::ContentBuilder::Paths::FromSceneRoots);
        for (size_t i = 0; i < objects.size(); ++i) build.AddSceneObject(objects[i], "scenes/t", i);
        build.ResolveReferences();
        build.Finish();
    }
    auto* builder = world.Find("Track")->GetComponent<PathBuilder>();
    auto* follower = world.Find("Cart")->GetComponent<PathNewFollower>();
    // The count is only stored: loading does not run SetPoints(), and the path comes from the
    // anchors in the content.
    EXPECT_EQ(builder->points, 4);
    EXPECT_EQ(builder->pathComponent.Get(),
              world.Find("Track")->GetComponent<engine::PathCreator>());
    EXPECT_EQ(follower->pathComponent.Get(), builder->pathComponent.Get());
    EXPECT_EQ(follower->endOfPathInstruction, engine::EndOfPathInstruction::Reverse);
    EXPECT_EQ(follower->speed, 2.5f);
    EXPECT_TRUE(follower->run);
    // The cart ends short of the track's end at 4, so the Reverse setting does not yet affect its
    // position.
    Frames(64);
    // From 1 along, 2.5 further: 3.5 along the 4-unit track.
    ExpectNear(follower->transform().position(), {0, 0, 3.5f});
}

}  // namespace
}  // namespace paths_test
