// The trigger props in the physics: TriggerInnOut switching its object with what enters
// and leaves (masks, the ignored, no counting of occupants), and FinalPart raising the
// win-or-fail event on every entry of its layers.

#include <vector>

#include "engine/core/log.h"
#include "tests/toolkit/props/props_fixture.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/props/final_part.h"
#include "toolkit/props/trigger_inn_out.h"

namespace props_test {
namespace {

class TriggerPropsTest : public PropsTest {
  protected:
    TriggerInnOut& Lamp() {
        engine::GameObject& zone = Volume("Zone");
        auto& t = zone.AddComponent<TriggerInnOut>();
        light = &world.CreateObject("Light");
        light->SetActive(false);
        t.system = light;
        t.layerMask = kGuyMask;
        return t;
    }
    engine::GameObject* light = nullptr;
};

TEST_F(TriggerPropsTest, WhatEntersSwitchesTheObjectOnAndWhatLeavesOff) {
    Lamp();
    auto& ball = Ball("Ball");
    Steps(1);
    EXPECT_FALSE(light->activeSelf());
    MoveTo(ball, kInside);
    Steps(1);
    EXPECT_TRUE(light->activeSelf());
    Steps(5);
    EXPECT_TRUE(light->activeSelf());
    MoveTo(ball, kOutside);
    Steps(1);
    EXPECT_FALSE(light->activeSelf());
}

TEST_F(TriggerPropsTest, AColliderOutsideTheMaskOrListedInWithOutDoesNotCount) {
    struct Case {
        const char* name;
        int layer;
        bool listed;
    };
    const Case cases[] = {{"another layer", 9, false}, {"listed", kGuyLayer, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerInnOut& lamp = Lamp();
        auto& ball = Ball("Ball", c.layer);
        if (c.listed) lamp.withOut.emplace_back(&ball.transform());
        Steps(1);
        MoveTo(ball, kInside);
        Steps(2);
        EXPECT_FALSE(light->activeSelf());
        // Left on by someone else, it is not switched off by them leaving either.
        light->SetActive(true);
        MoveTo(ball, kOutside);
        Steps(2);
        EXPECT_TRUE(light->activeSelf());
        engine::ResetEngine();
    }
}

TEST_F(TriggerPropsTest, TheFirstToLeaveSwitchesItOffWhileAnotherIsStillInside) {
    Lamp();
    auto& a = Ball("A");
    auto& b = Ball("B");
    Steps(1);
    MoveTo(a, kInside);
    MoveTo(b, {0.5f, 0, 0});
    Steps(1);
    EXPECT_TRUE(light->activeSelf());
    MoveTo(a, kOutside);
    Steps(1);
    EXPECT_FALSE(light->activeSelf());
}

TEST_F(TriggerPropsTest, WithoutItsObjectItReportsTheEntryAndGoesOn) {
    TriggerInnOut& lamp = Lamp();
    lamp.system = nullptr;
    auto& ball = Ball("Ball");
    Steps(1);
    engine::LogCapture log;
    MoveTo(ball, kInside);
    Steps(1);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
    EXPECT_NE(log.entries()[0].text.find("Zone"), std::string::npos) << log.entries()[0].text;
}

TEST_F(TriggerPropsTest, TheFinishLineRaisesWinOrFailOnEveryEntryOfItsLayers) {
    engine::GameObject& line = Volume("Finish");
    line.AddComponent<FinalPart>().layer = kGuyMask;
    std::vector<bool> raised;
    // Bound to an object of the test, so the listener goes when the test's world does.
    engine::GameObject& ear = world.CreateObject("Ear");
    Korvel::EventManager::GameWinOrFail.Add(&ear, [&](bool won) { raised.push_back(won); });
    auto& runner = Ball("Runner");
    auto& stranger = Ball("Stranger", 9);
    Steps(1);

    MoveTo(stranger, kInside);
    Steps(2);
    EXPECT_TRUE(raised.empty());
    MoveTo(runner, kInside);
    Steps(3);
    EXPECT_EQ(raised, std::vector<bool>{true});
    MoveTo(runner, kOutside);
    Steps(1);
    MoveTo(runner, kInside);
    Steps(1);
    EXPECT_EQ(raised, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace props_test
