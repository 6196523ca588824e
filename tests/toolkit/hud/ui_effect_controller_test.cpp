// The pooled fly-up effects: instances from the pool by index, the fly-up's timing and
// where it leaves the instance, and instances used again.

#include "toolkit/hud/ui_effect_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/asset.h"
#include "engine/tween/tween.h"
#include "tests/toolkit/hud/hud_fixture.h"
#include "toolkit/core/dict_pool.h"

namespace Korvel::hud_test {
namespace {

using engine::Vector3;

// Takes effect instances from the pool through the controller, flies them, and checks their scale,
// position and return to the pool against frame counts. An instance goes round in a circle: Create
// takes it out, EffectToFlowingToSky animates it and gives it back at the end, and a later Create
// can hand the same object out again. The fixture owns the templates, while the pool and
// controller belong to the engine's world, so Build can set up a new pair after a reset.
class EffectTest : public HudTest {
  protected:
    void SetUp() override {
        HudTest::SetUp();
        Build();
    }
    // A pool, and the controller with the two effects.
    void Build() {
        pool = &Object("Pool").AddComponent<DictPool>();
        controller = &Object("UI").AddComponent<UIEffectController>();
        controller->effect = {coin.get(), pop.get()};
    }

    // The builder runs later, when an instance is needed, so it captures name and scale by value.
    // The scale set here is the instance's own, which a flight grows to and gives back.
    static std::unique_ptr<engine::Template> Effect(const std::string& name, float scale) {
        return engine::Template::FromBuilder(
            name, [name, scale](engine::Transform* parent) -> engine::GameObject& {
                engine::GameObject& o = engine::World::Get().CreateObject(name, parent);
                o.transform().localScale({scale, scale, scale});
                return o;
            });
    }

    // Counts the instances given back under this name and not yet handed out again.
    size_t Waiting(const std::string& name) { return pool->GetRecycle(name).size(); }

  public:  // for the cases' lambdas
    // Held by the fixture because the controller is given bare pointers; they have to stay valid
    // through each Build.
    std::unique_ptr<engine::Template> coin = Effect("Coin", 1);
    std::unique_ptr<engine::Template> pop = Effect("Pop", 2);
    DictPool* pool = nullptr;
    UIEffectController* controller = nullptr;
};

TEST_F(EffectTest, CreateHandsOutAnActiveInstanceOfTheIndexedEffectFromThePool) {
    engine::GameObject& a = controller->Create(1);
    EXPECT_EQ(a.name(), "Pop");
    EXPECT_TRUE(a.activeSelf());
    // The instance is handed out at the root, not under the pool or the controller.
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_TRUE(pool->GetInUsing("Pop").empty()) << "not listed as in use";
    pool->Destroy(a);
    // Compares addresses, so an equal but newly built instance would not pass.
    EXPECT_EQ(&controller->Create(1), &a) << "the instance given back is used again";
    EXPECT_EQ(UIEffectController::Instance().Create(0).name(), "Coin");
}

TEST_F(EffectTest, CreateRefusesWhatItCannotHandOut) {
    struct Case {
        const char* name;
        // Left empty where the index alone causes the refusal.
        std::function<void(EffectTest&)> arrange;
        int32_t index;
        const char* message;
    };
    const Case cases[] = {
        {"below the list", {}, -1, "has no effect -1 (it has 2)"},
        {"past the list", {}, 2, "has no effect 2 (it has 2)"},
        {"unset entry", [](EffectTest& t) { t.controller->effect[0] = nullptr; }, 0,
         "effect[0] is not set"},
        {"no pool",
         [](EffectTest& t) { engine::World::Get().DestroyImmediate(t.pool->gameObject()); }, 0,
         "finds no DictPool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arrangements clear an entry or destroy the pool, so each case gets a new world and
        // controller.
        engine::ResetEngine();
        Build();
        // Calling an empty std::function would throw, and the catch below would take that for a
        // refusal by Create.
        if (c.arrange) c.arrange(*this);
        try {
            controller->Create(c.index);
            // Reached only when Create returns instead of throwing.
            ADD_FAILURE() << "no refusal";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// D = 1 on an effect of scale 2, frame by frame at 60 a second: grown by 0.2 s, risen by 0.8 s,
// shaken and shrunk by 1 s, then back in the pool.
TEST_F(EffectTest, FliesUpShakesShrinksAndGoesBackToThePoolInItsDuration) {
    engine::GameObject& e = controller->Create(1);
    engine::Transform& t = e.transform();
    const Vector3 from{4, 5, 6};
    const Vector3 top = from + Vector3{0, 3, 0};
    // Switched off first, so that the check after the call shows the flight itself switches the
    // instance on.
    e.SetActive(false);
    UIEffectController::EffectToFlowingToSky(e, from, 1);
    // These three hold before a frame has run: the call itself places the instance at the start
    // and at scale zero.
    EXPECT_TRUE(e.activeSelf());
    EXPECT_EQ(t.position(), from);
    EXPECT_EQ(t.localScale(), Vector3(0, 0, 0));

    bool shook = false;
    // At 60 frames a second, frame 6 is 0.1 s, 12 is 0.2 s, 48 is 0.8 s, 54 is 0.9 s and 60 the
    // end.
    for (int f = 1; f <= 60; ++f) {
        Frames(1);
        SCOPED_TRACE("frame " + std::to_string(f));
        const float scale = t.localScale().x;
        const Vector3 at = t.position();
        // Grows from 0 to 2 over the first 0.2 s.
        if (f < 12) {
            EXPECT_GT(scale, 0) << "grows from the first frame";
            EXPECT_LT(scale, 2);
        }
        // Full size holds from the end of the growth at frame 12 until the shrinking starts at
        // frame 54.
        if (f >= 12 && f <= 54) {
            EXPECT_FLOAT_EQ(scale, 2);
        }
        // Rises 3 units between 0.1 s and 0.8 s, never beyond.
        if (f <= 6) {
            EXPECT_EQ(at, from);
        }
        if (f > 6 && f < 48) {
            EXPECT_GE(at.y, from.y);
            EXPECT_LE(at.y, top.y + 1e-4f);
            EXPECT_FLOAT_EQ(at.x, from.x);
        }
        if (f == 48) {
            EXPECT_NEAR(glm::length(at - top), 0, 1e-4f);
        }
        // Shakes about the top with strength 2 while it shrinks from 0.9 s.
        if (f > 48 && f < 60) {
            EXPECT_LE(glm::length(at - top), 2 + 1e-4f);
            // A shake may pass close to the top in a given frame, so it is enough that one frame
            // lies clearly away from it.
            if (glm::length(at - top) > 0.1f) shook = true;
        }
        if (f > 54 && f < 60) {
            EXPECT_LT(scale, 2);
            EXPECT_GT(scale, 0);
            EXPECT_TRUE(e.activeSelf());
        }
        // Given back earlier, the instance could be handed out again while still in flight.
        if (f < 60) {
            EXPECT_EQ(Waiting("Pop"), 0u);
        }
    }
    EXPECT_TRUE(shook);
    EXPECT_FALSE(e.activeSelf());
    EXPECT_EQ(Waiting("Pop"), 1u);
    EXPECT_EQ(t.position(), top) << "the shake came back to rest";
    // The flight shrinks the instance towards 0, so its own scale of 2 has to be restored before
    // it waits in the pool.
    EXPECT_EQ(t.localScale(), Vector3(2, 2, 2)) << "given back at its own scale";
    EXPECT_EQ(engine::TweenService::Get().ActiveCount(), 0u);
}

TEST_F(EffectTest, AnInstanceUsedAgainFliesAtItsOwnScale) {
    engine::GameObject& e = controller->Create(1);
    UIEffectController::EffectToFlowingToSky(e, {0, 0, 0}, 0.5f);
    // 0.5 s is 30 frames; one more makes sure the end has been passed.
    Frames(31);
    ASSERT_FALSE(e.activeSelf());
    engine::GameObject& again = controller->Create(1);
    ASSERT_EQ(&again, &e);
    UIEffectController::EffectToFlowingToSky(again, {1, 0, 0}, 0.5f);
    // By 0.2 s the growth is over. A second flight that had taken the shrunken scale for the
    // instance's own would not reach 2.
    Frames(12);
    EXPECT_FLOAT_EQ(e.transform().localScale().x, 2);
}

TEST_F(EffectTest, StartedOverInFlightItFliesAgainFromTheStartAndLandsOnce) {
    engine::GameObject& e = controller->Create(1);
    UIEffectController::EffectToFlowingToSky(e, {0, 0, 0}, 1);
    Frames(3);  // still growing: its scale now is not its own
    UIEffectController::EffectToFlowingToSky(e, {0, 10, 0}, 1);
    EXPECT_EQ(e.transform().position(), Vector3(0, 10, 0));
    // 3 + 57 = 60 frames is when the first flight would have ended; the second, begun at frame 3,
    // ends at frame 63.
    Frames(57);
    EXPECT_TRUE(e.activeSelf()) << "the first flight's end no longer counts";
    Frames(3);
    EXPECT_FALSE(e.activeSelf());
    // One entry, not two: had both flights landed, the same instance would have been given back
    // twice.
    EXPECT_EQ(Waiting("Pop"), 1u);
    EXPECT_EQ(e.transform().localScale(), Vector3(2, 2, 2));
    // The new start at 10 plus the rise of 3.
    EXPECT_NEAR(e.transform().position().y, 13, 1e-4f);
}

TEST_F(EffectTest, WithoutAPoolAtTheEndTheInstanceIsSwitchedOffAndReported) {
    engine::GameObject& e = controller->Create(0);
    UIEffectController::EffectToFlowingToSky(e, {0, 0, 0}, 0.5f);
    // The pool goes while the effect is in flight, so its absence is met at the landing, not in
    // Create.
    world.DestroyImmediate(pool->gameObject());
    // Capturing starts once the pool is gone, leaving the landing's report as the single entry
    // expected.
    engine::LogCapture log;
    Frames(31);
    EXPECT_FALSE(e.activeSelf());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].text.find("no DictPool to give \"Coin\" back to"), std::string::npos)
        << log.entries()[0].text;
}

TEST_F(EffectTest, AnInstanceDestroyedInFlightTakesItsTweensWithIt) {
    engine::GameObject& e = controller->Create(0);
    UIEffectController::EffectToFlowingToSky(e, {0, 0, 0}, 1);
    Frames(50);  // shaking
    world.Destroy(e);
    // 50 + 2 frames is still short of the flight's 60, so the tweens cannot simply have run out by
    // themselves.
    Frames(2);
    EXPECT_EQ(engine::TweenService::Get().ActiveCount(), 0u);
}

}  // namespace
}  // namespace Korvel::hud_test
