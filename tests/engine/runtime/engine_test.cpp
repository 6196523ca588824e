// The engine's systems run in one order, written down once, whatever module a process
// used first; and its reset leaves nothing of what ran before it.

#include "engine/runtime/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

#include "engine/anim/animator_system.h"
#include "engine/core/dispatcher.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/graph/graph_types.h"
#include "engine/graph/scene_variables.h"
#include "engine/input/input.h"
#include "engine/input/input_types.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_types.h"
#include "engine/nav/navigation.h"
#include "engine/nav/navigation_system.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/render/virtual_camera.h"
#include "engine/rig/rig_system.h"
#include "engine/routine/routine.h"
#include "engine/scene/frame_profile.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/pointer.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

// The step passed to World::Frame by the leftovers that need a whole frame to pass before there is
// something to reset.
constexpr float kFrame = 1.0f / 60.0f;

// Keeps the order of the world's own list, so one comparison with kFrameOrder catches a missing,
// an added, a doubled and a misplaced system alike.
std::vector<std::string_view> SystemNames() {
    std::vector<std::string_view> names;
    for (const FrameSystem* s : World::Get().systems()) names.push_back(s->systemName());
    return names;
}

// The order a headless match has always run them in; play depends on it. The UI comes
// last: it reads what everything else did in the frame and changes nothing of play.
const std::vector<std::string_view> kFrameOrder{"physics",   "navigation", "other systems",
                                                "animation", "rig",        "input",
                                                "camera",    "render",     "ui"};

// Has a name and no behaviour of its own, which is enough to follow its place in the list.
struct Extra final : FrameSystem {
    std::string_view systemName() const override { return "extra"; }
};

TEST(EngineSystems, RunInFrameOrder) {
    ResetEngine();
    EXPECT_EQ(SystemNames(), kFrameOrder);
    // Equal names could still belong to other objects, so the entries themselves are compared too.
    // The four-iterator form of std::equal also compares the lengths, so a shorter list fails the
    // check instead of being read past its end.
    EXPECT_TRUE(std::equal(EngineSystems().begin(), EngineSystems().end(),
                           World::Get().systems().begin(), World::Get().systems().end()));
}

// Empties the list first, because a reset has already filled it and a system added by first use
// would go unnoticed among the others.
TEST(EngineSystems, UsingAModuleFirstDoesNotPutItsSystemFirst) {
    ResetEngine();
    World& world = World::Get();
    while (!world.systems().empty()) world.RemoveSystem(world.systems().back());
    // What a process that builds a ragdoll before anything else touches, in that order.
    RigSystem::Get();
    // The results of these calls do not matter, only that they happen before StartEngine and in an
    // order unlike kFrameOrder: here the rig and camera are touched ahead of navigation and
    // physics.
    RegisterRigTypes();
    VirtualCameraSystem::Get();
    RegisterVirtualCameraTypes();
    RegisterInputTypes();
    RegisterAnimTypes();
    RegisterGraphTypes();
    RegisterNavTypes();
    RegisterPhysicsTypes();
    // The list was emptied above, so an entry found here can only have come from one of the calls
    // in between.
    EXPECT_TRUE(world.systems().empty()) << "a module put its own system into the frame";

    // Starting from an empty list, this has to add all nine systems in the fixed order, however
    // the modules were touched before.
    StartEngine();
    EXPECT_EQ(SystemNames(), kFrameOrder);
}

TEST(EngineSystems, AnApplicationsSystemComesAfterThemAndGoesWithAReset) {
    ResetEngine();
    // The world's list holds a pointer to this local, so the reset at the end of the test must
    // take it out before the object goes out of scope.
    Extra extra;
    World::Get().AddSystem(&extra);
    // The engine's systems are already in the list, followed by the extra one. A second start must
    // neither add them again nor move them behind it, which leaves ten names in all.
    StartEngine();
    std::vector<std::string_view> withExtra = kFrameOrder;
    withExtra.push_back("extra");
    EXPECT_EQ(SystemNames(), withExtra);

    ResetEngine();
    EXPECT_EQ(SystemNames(), kFrameOrder);
}

// Suspends once a frame and never returns, so the running count cannot drop to zero because the
// routine finished by itself.
Routine Forever() {
    for (;;) co_await WaitForNextFrame{};
}

// Each piece of engine state: how a test leaves it behind, and how a fresh engine has it.
struct Leftover {
    // Shown through SCOPED_TRACE when a check fails, since all the pieces share one test.
    const char* what;
    std::function<void()> leave;
    // Called after the second reset. It may act before it answers, as the work queue and input
    // entries do, to bring out what was still waiting.
    std::function<bool()> fresh;
};

TEST(ResetEngine, LeavesNothingOfWhatRanBefore) {
    const Leftover leftovers[] = {
        {"objects", [] { World::Get().CreateObject("left"); },
         [] { return World::Get().objectCount() == 0 && !World::Get().Find("left"); }},
        {"build list", [] { World::Get().SetBuildScene(0, "Left", [](Scene&) {}); },
         [] { return World::Get().sceneCountInBuild() == 0; }},
        // Without an owner, so that only the reset can end it.
        {"routines", [] { RoutineScheduler::Get().Start(HandleId{}, "forever", Forever()); },
         [] { return RoutineScheduler::Get().RunningCount() == 0; }},
        {"tweens",
         [] {
             TweenService::Get().To([] { return 0.0f; }, [](float) {}, 1, 10);
             // The default ease is kept apart from the running tweens, so a reset that only ended
             // the tweens would still fail this entry.
             TweenService::Get().defaultEase(Ease::Linear);
         },
         [] {
             return TweenService::Get().ActiveCount() == 0 &&
                    TweenService::Get().defaultEase() == TweenService::kDefaultEase;
         }},
        {"main-thread work",
         [] { MainThreadDispatcher::Post([] { FAIL() << "ran after a reset"; }); },
         [] {
             // The verdict comes from the posted work itself: if it is still queued, running it
             // here hits its FAIL, so the returned true decides nothing.
             MainThreadDispatcher::RunPending();
             return true;
         }},
        {"time",
         [] {
             Time::timeScale(2);
             Time::fixedDeltaTime(0.01f);
             World::Get().Simulate(1);
         },
         [] {
             return Time::time() == 0 && Time::frameCount() == 0 && Time::timeScale() == 1 &&
                    Time::fixedDeltaTime() == Time::kDefaultFixedDeltaTime;
         }},
        {"shared random source",
         [] {
             Random::InitState(99);
             // Drawing a number moves the generator on, so putting back the seed alone would not
             // be enough.
             Random::value();
         },
         [] {
             // A new generator seeded with 0 gives the number expected first. Equal first draws
             // show that the shared one stands at the start of its sequence, which the seed alone
             // does not tell.
             Prng start(0);
             return Random::seed() == 0 && Random::generator().NextU32() == start.NextU32();
         }},
        {"physics settings",
         [] {
             Physics::gravity({0, -1, 0});
             Physics::IgnoreLayerCollision(8, 9);
             Physics::queriesHitTriggers(false);
         },
         [] {
             return Physics::gravity() == Vector3(0, -9.81f, 0) &&
                    !Physics::GetIgnoreLayerCollision(8, 9) && Physics::queriesHitTriggers();
         }},
        {"navigation",
         [] {
             NavBakeInput floor;
             floor.AddBox({0, -0.25f, 0}, {20, 0.5f, 20}, NavSurface::Walkable);
             Navigation::Bake(floor, "left floor");
             World::Get().CreateObject("agent").AddComponent<NavMeshAgent>();
             // Comes after both the bake and the agent, so that the navigation system runs with a
             // mesh and an agent present.
             World::Get().Frame(kFrame);
         },
         [] { return !Navigation::HasMesh() && NavigationSystem::Get().crowdAgentCount() == 0; }},
        {"scene variables", [] { graph::SceneVariables::Set("left", graph::Value(true)); },
         [] { return graph::SceneVariables::Names().empty(); }},
        {"input",
         [] {
             Input::QueueKeyDown(KeyCode::Space);
             Input::ApplyQueued();
             // Queued but not applied: Space tests the state of the keys, Return the queue behind
             // it.
             Input::QueueKeyDown(KeyCode::Return);
         },
         [] {
             // Applies whatever is still queued before looking, or a Return that outlived the
             // reset would stay hidden.
             Input::ApplyQueued();
             return !Input::GetKey(KeyCode::Space) && !Input::GetKey(KeyCode::Return);
         }},
        {"UI canvases and pointer",
         [] {
             World::Get().CreateObject("canvas").AddComponent<Canvas>();
             World::Get().Frame(kFrame);
             Pointer::position({5, 5});
             Pointer::press({.held = true, .wentDown = true});
         },
         [] {
             return UiSystem::Get().canvasCount() == 0 && Pointer::position() == Vector2(0, 0) &&
                    !Pointer::press().held;
         }},
        {"frame profile",
         [] {
             FrameProfile::Enable(true);
             World::Get().Frame(kFrame);
         },
         [] { return !FrameProfile::enabled() && FrameProfile::Get().frames() == 0; }},
    };
    for (const Leftover& l : leftovers) {
        SCOPED_TRACE(l.what);
        // Each piece starts from a fresh engine, so what an earlier entry or its check did cannot
        // affect this one.
        ResetEngine();
        l.leave();
        ResetEngine();
        // An EXPECT lets the loop go on, so one run reports every piece that survives a reset.
        EXPECT_TRUE(l.fresh());
    }
}

}  // namespace
}  // namespace engine
