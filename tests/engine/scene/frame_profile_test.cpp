// The frame profile books wall time to the frame's phases, to each system by its name and
// to sections opened inside hooks, and books nothing while it is off.

#include "engine/scene/frame_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

using Phase = FrameProfile::Phase;
constexpr float kFrame = 1.0f / 60.0f;
// A hook that spins may take longer than this when the thread is held up, but not less, so it
// serves as a lower bound in the checks.
constexpr double kSpin = 0.002;  // seconds of busy work a hook does

// Loops on the steady clock, which does not jump when the system time is set.
void Spin() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSpin);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// Each hook forwards to a slot that a test may fill. The slots are tested first because calling an
// empty std::function throws.
struct Busy : Component {
    std::function<void()> onStart, onFixedUpdate, onUpdate, onLateUpdate;
    void Start() override {
        if (onStart) onStart();
    }
    void FixedUpdate() override {
        if (onFixedUpdate) onFixedUpdate();
    }
    void Update() override {
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        if (onLateUpdate) onLateUpdate();
    }
};

// World and FrameProfile are single shared objects, so the engine is reset on both sides of a
// test. The two references stay in use across a reset, as EachHookIsBookedToItsPhase calls one in
// its loop.
class FrameProfileTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngine(); }
    void TearDown() override { ResetEngine(); }
    World& world = World::Get();
    FrameProfile& profile = FrameProfile::Get();
};

TEST_F(FrameProfileTest, BooksNothingWhileOffAndWholeFramesWhileOn) {
    world.CreateObject("busy").AddComponent<Busy>().onUpdate = Spin;
    world.Frame(kFrame);
    world.Frame(kFrame);
    EXPECT_EQ(profile.frames(), 0u);
    EXPECT_EQ(profile.totalSeconds(), 0);

    FrameProfile::Enable(true);
    world.Frame(kFrame);
    world.Frame(kFrame);
    EXPECT_EQ(profile.frames(), 2u);
    // Two measured frames with one spin each give at least 2 * 0.002 = 0.004 seconds. The two
    // frames run earlier with the profile off are not in the count.
    EXPECT_GE(profile.seconds(Phase::Update), 2 * kSpin);
    EXPECT_GE(profile.totalSeconds(), profile.seconds(Phase::Update));

    profile.Reset();
    EXPECT_EQ(profile.frames(), 0u);
    EXPECT_EQ(profile.totalSeconds(), 0);
}

struct HookCase {
    const char* hook;
    // A pointer to member picks which of Busy's slots a case fills, so one loop serves all four
    // hooks.
    std::function<void()> Busy::*slot;
    Phase phase;
};

TEST_F(FrameProfileTest, EachHookIsBookedToItsPhase) {
    const HookCase cases[] = {
        {"Start", &Busy::onStart, Phase::Starts},
        {"FixedUpdate", &Busy::onFixedUpdate, Phase::FixedUpdate},
        {"Update", &Busy::onUpdate, Phase::Update},
        {"LateUpdate", &Busy::onLateUpdate, Phase::LateUpdate},
    };
    for (const HookCase& c : cases) {
        SCOPED_TRACE(c.hook);
        ResetEngine();
        Busy& busy = world.CreateObject("busy").AddComponent<Busy>();
        busy.*c.slot = Spin;
        FrameProfile::Enable(true);
        // The fixed step is 0.02 s, longer than kFrame at about 0.0167 s, so a single frame of
        // kFrame could pass without any FixedUpdate.
        world.Frame(0.02f);  // exactly one fixed step
        // Switching off ends the booking but keeps the figures, which are read on the next line.
        FrameProfile::Enable(false);
        EXPECT_GE(profile.seconds(c.phase), kSpin);
    }
}

TEST_F(FrameProfileTest, ANestedSectionIsBookedToItselfNotToTheHookAroundIt) {
    const int inner = profile.Bucket("test section");
    world.CreateObject("busy").AddComponent<Busy>().onUpdate = [inner] {
        // The scope books time until the lambda returns, so it has to be opened before the spin.
        FrameProfile::Scope scope(inner);
        Spin();
    };
    FrameProfile::Enable(true);
    world.Frame(kFrame);
    EXPECT_GE(profile.seconds("test section"), kSpin);
    // Time inside the section is taken out of the hook around it, which keeps only its own small
    // remainder.
    EXPECT_LT(profile.seconds(Phase::Update), kSpin);
}

// Overrides nothing but OnUpdate and so gives no name; its time lands under "other systems".
struct SlowSystem final : FrameSystem {
    void OnUpdate(float) override { Spin(); }
};

TEST_F(FrameProfileTest, SystemsAreBookedByTheirNames) {
    SlowSystem slow;
    world.AddSystem(&slow);

    // A controller moved from game logic: its sweeps are physics time.
    GameObject& floor = world.CreateObject("Floor");
    // The box is 1 high and centred at -0.5, so its top lies at height 0, below the walker.
    floor.transform().position({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size({20, 1, 20});
    GameObject& walker = world.CreateObject("Walker");
    walker.transform().position({0, 1, 0});
    CharacterController& controller = walker.AddComponent<CharacterController>();
    walker.AddComponent<Busy>().onUpdate = [&controller] {
        // Fifty moves in each of the two frames make the hundred sweeps that the last check counts
        // on.
        for (int i = 0; i < 50; ++i) controller.Move({0.001f, -0.01f, 0});
    };

    FrameProfile::Enable(true);
    world.Frame(kFrame);
    world.Frame(kFrame);
    // The world holds a plain pointer to this local, so it has to be removed before the test body
    // ends.
    world.RemoveSystem(&slow);

    EXPECT_GE(profile.seconds("other systems"), 2 * kSpin);
    // A system's time goes to its name and not to the phase that runs it, so the two spins must
    // not show here.
    EXPECT_LT(profile.seconds(Phase::UpdateSystems), kSpin);
    // Their steps may take less than the clock's tick, so what counts is that they were
    // booked under their names at all.
    std::vector<std::string_view> names;
    for (int i = 0; i < profile.nameCount(); ++i) names.push_back(profile.name(i));
    for (const char* name : {"physics", "animation", "navigation", "rig", "camera"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_GT(profile.seconds("physics"), 0);  // a hundred sweeps take far longer than a tick
}

}  // namespace
}  // namespace engine
