// The path component: anchors from a content file or from code, the path sampled again on
// every change, and the change notice with its listeners coming and going.

#include "engine/path/path_creator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/path/path_types.h"
#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/content_build.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// Changes a PathCreator in both ways it can be filled, by calls from code and by a JSON component
// record, and checks the sampled path, the anchors and the calls made to listeners. Every result
// is looked at directly after the change, without stepping a frame. The engine is reset before and
// after each test, and the path types are registered before content that names them is built.
class PathCreatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngine();
        RegisterPathTypes();
    }
    void TearDown() override { ResetEngine(); }

    PathCreator& Creator() { return world.CreateObject("Path").AddComponent<PathCreator>(); }
    // Builds scene-file objects; returns the first.
    GameObject& Load(const std::string& objects) {
        const nlohmann::json list = nlohmann::json::parse(objects);
        ContentBuilder build(ContentBuilder::Paths::FromSceneRoots);
        // Stays null for an empty list, so callers have to pass at least one object.
        GameObject* first = nullptr;
        for (size_t i = 0; i < list.size(); ++i) {
            GameObject& o = build.AddSceneObject(list[i], "scenes/paths", i);
            if (!first) first = &o;
        }
        // Comes after the loop, when every object of the list exists and can be referred to.
        build.ResolveReferences();
        build.Finish();
        return *first;
    }

    World& world = World::Get();
};

TEST_F(PathCreatorTest, SettingAnchorsSamplesThePathAndTellsEveryListenerInOrder) {
    PathCreator& creator = Creator();
    std::vector<std::string> heard;
    // A null owner ties the listener to no object; the second listener belongs to the creator
    // itself.
    creator.pathUpdated.Add(nullptr, [&] { heard.push_back("first"); });
    creator.pathUpdated.Add(&creator, [&] { heard.push_back("second"); });

    // SetAnchors samples the path and calls the listeners by itself, so no TriggerPathUpdate
    // follows here.
    creator.SetAnchors(std::vector<Vector3>{{0, 0, 0}, {6, 0, 0}});
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
    EXPECT_NEAR(creator.path().length(), 6, 1e-4f);
    EXPECT_EQ(creator.anchors.size(), 2u);

    // Editing the vector directly tells nobody. The path and the listeners follow only at
    // TriggerPathUpdate, which adds two more calls to the two already heard.
    creator.anchors.push_back({6, 0, 4});
    creator.TriggerPathUpdate();
    EXPECT_EQ(heard.size(), 4u);
    // A curve through the three anchors can't be shorter than the straight legs of 6 and 4 m.
    EXPECT_GT(creator.path().length(), 6 + 4 - 1e-3f);
    EXPECT_EQ(creator.bezierPath().NumAnchors(), 3);
}

TEST_F(PathCreatorTest, AGivenBezierPathKeepsItsControlPoints) {
    PathCreator& creator = Creator();
    int heard = 0;
    creator.pathUpdated.Add(nullptr, [&] { ++heard; });
    // Seven points make two cubic segments that share the fourth point: points 0, 3 and 6 are the
    // anchors, the others control points. The lengths are 9 along X and 3 along Z, 12 in all.
    creator.bezierPath(BezierPath::FromPoints(
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {9, 0, 0}, {9, 0, 1}, {9, 0, 2}, {9, 0, 3}}));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(creator.anchors, (std::vector<Vector3>{{0, 0, 0}, {9, 0, 0}, {9, 0, 3}}));
    EXPECT_NEAR(creator.path().length(), 12, 1e-3f);
}

TEST_F(PathCreatorTest, ARemovedListenerAndOneWhoseOwnerIsGoneAreNotCalled) {
    PathCreator& creator = Creator();
    GameObject& follower = world.CreateObject("Follower");
    int kept = 0, removed = 0, orphaned = 0, removedMidway = 0;
    // Declared early because the first listener captures it by reference; it holds the real id by
    // the time the notice runs.
    PathChangeNotice::Id second = 0;
    creator.pathUpdated.Add(nullptr, [&] {
        ++kept;
        creator.pathUpdated.Remove(second);  // a listener further on, during the notice
    });
    second = creator.pathUpdated.Add(nullptr, [&] { ++removedMidway; });
    const PathChangeNotice::Id gone = creator.pathUpdated.Add(nullptr, [&] { ++removed; });
    creator.pathUpdated.Add(&follower, [&] { ++orphaned; });
    creator.pathUpdated.Remove(gone);
    // Destroyed at once, not at the end of a frame, so the owner is already gone when the notice
    // goes out.
    world.DestroyImmediate(follower);

    creator.SetAnchors(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(removedMidway, 0);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(orphaned, 0);
    // Of four listeners one was removed by id, one went with its owner and one was removed during
    // the notice, which leaves the first.
    EXPECT_EQ(creator.pathUpdated.count(), 1u);
    creator.pathUpdated.Remove(0);  // no such listener
    EXPECT_EQ(creator.pathUpdated.count(), 1u);
}

TEST_F(PathCreatorTest, AContentFileGivesItsAnchorsAndTheirPathIsReadyAtOnce) {
    GameObject& o = Load(R"([{"name": "Rail", "components": [{"type": "PathCreator",
        "anchors": [[0, 0, 0], [0, 0, 8]], "space": "xyz", "maxStepLength": 0.2}]}])");
    auto* creator = o.GetComponent<PathCreator>();
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->maxStepLength, 0.2f);
    EXPECT_NEAR(creator->path().length(), 8, 1e-4f);
}

// The text in `fields` is spliced into the component's JSON record as it stands, so it must be
// valid key and value pairs.
struct Refusal {
    const char* name;
    const char* fields;
    const char* field;
};

TEST_F(PathCreatorTest, WhatNoPathCanBeMadeOfIsRefusedNamingTheField) {
    const Refusal cases[] = {
        {"one anchor", R"("anchors": [[1, 2, 3]])", "PathCreator.anchors"},
        {"no step", R"("anchors": [[0, 0, 0], [1, 0, 0]], "maxStepLength": 0)",
         "PathCreator.maxStepLength"},
        {"a space we do not have", R"("space": "xy")", "PathCreator.space"},
        {"an anchor that is no point", R"("anchors": [[0, 0], [1, 0, 0]])",
         "PathCreator.anchors[0]"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // The component sits on a child object, so that the error has to give the whole path
        // "Rail/Bend" and not just a name.
        const std::string objects = std::string(R"([{"name": "Rail", "children": [{"name": "Bend",
            "components": [{"type": "PathCreator", )") +
                                    c.fields + "}]}]}]";
        try {
            Load(objects);
            // Reached only if nothing was thrown. It records a failure without leaving the test,
            // so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file(), "scenes/paths");
            EXPECT_EQ(e.objectPath(), "Rail/Bend");
            EXPECT_EQ(e.field(), c.field) << e.what();
        }
    }
}

}  // namespace
}  // namespace engine
