#pragma once
// What the path tests share: a fresh world with the scene's pool, a straight rail of 10
// units along +X, a rider template whose follower the pool hands out, and frames of a
// 64th of a second, so a speed of 4 moves exactly a 16th of a unit a frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/path/path_creator.h"
#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/world.h"
#include "toolkit/core/dict_pool.h"
#include "toolkit/paths/path_follow_types.h"
#include "toolkit/paths/path_new_follower.h"

namespace paths_test {

inline constexpr float kFrame = 1.0f / 64.0f;

inline void ExpectNear(const engine::Vector3& actual, const engine::Vector3& expected,
                       float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "y " << actual.y << " z " << actual.z;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "x " << actual.x << " z " << actual.z;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "x " << actual.x << " y " << actual.y;
}

class PathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        Korvel::RegisterPathFollowTypes();
        pool = &world.CreateObject("DictPool").AddComponent<Korvel::DictPool>();
        rail = Rail("Rail", {{0, 0, 0}, {10, 0, 0}});
    }
    void TearDown() override { engine::ResetEngine(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }

    engine::PathCreator* Rail(const std::string& name, std::vector<engine::Vector3> anchors) {
        auto& creator = world.CreateObject(name).AddComponent<engine::PathCreator>();
        creator.SetAnchors(anchors);
        return &creator;
    }

    // A rider from the pool on `path`, running at 4 units a second. A new one has the path
    // from its template, so it hears the path's changes; a reused one is given it once
    // handed out, and does not.
    PathNewFollower& Rider(engine::PathCreator* path, engine::EndOfPathInstruction end) {
        railForTemplate = path;
        engine::GameObject& o = pool->Create(rider.get());
        auto& follower = *o.GetComponent<PathNewFollower>();
        follower.pathComponent = path;
        follower.endOfPathInstruction = end;
        follower.speed = 4;
        follower.run = true;
        return follower;
    }

    // The frame whose step first takes a ride at `perFrame` to the path's length, counting
    // as the follower does.
    static int FrameOfTheEnd(const engine::PathCreator& path, float perFrame) {
        int frames = 0;
        for (float d = 0; d < path.path().length(); d += perFrame) ++frames;
        return frames;
    }

    engine::World& world = engine::World::Get();
    Korvel::DictPool* pool = nullptr;
    engine::PathCreator* rail = nullptr;
    engine::PathCreator* railForTemplate = nullptr;
    std::unique_ptr<engine::Template> rider = engine::Template::FromBuilder(
        "Rider", [this](engine::Transform* parent) -> engine::GameObject& {
            engine::GameObject& o = engine::World::Get().CreateObject("Rider", parent);
            o.AddComponent<PathNewFollower>().pathComponent = railForTemplate;
            return o;
        });
};

}  // namespace paths_test
