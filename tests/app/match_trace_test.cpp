// The trace's lines, written as a match's guys live: real guy bodies with stand-in states
// (the guy scene's), switched by hand, scored and delivered through the real registry.

#include "app/match_trace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "game/guys/score_hole.h"
#include "game/match/level_controller.h"
#include "tests/game/guys/guy_scene.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/scoring/score_manager.h"

namespace {

class MatchTraceTest : public guytest::GuySceneTest {
  protected:
    void SetUp() override {
        GuySceneTest::SetUp();
        // Bare guys miss the parts the camera and the joints ask for; that is not traced.
        engine::Log::SetEcho(false);
        trace = &engine::World::Get().CreateObject("Trace").AddComponent<app::MatchTrace>();
        trace->out = &lines;
    }

    void TearDown() override {
        GuySceneTest::TearDown();
        engine::Log::SetEcho(true);
    }

    std::string Take() {
        std::string s = lines.str();
        lines.str("");
        return s;
    }

    std::ostringstream lines;
    app::MatchTrace* trace = nullptr;
};

TEST_F(MatchTraceTest, AGuysFirstFrameWritesItsJoinBeforeTheSwitchesOfItsFirstEntry) {
    guytest::Guy player = MakeGuy(false, {0, 0, 0});
    guytest::Guy rival = MakeGuy(true, {2, 0, 0});
    Frames(1);
    // The waiting state's enter sets the NPC state, so its line follows the switch to Wait.
    EXPECT_EQ(
        Take(),
        "{\"t\":0.017,\"event\":\"join\",\"guy\":0,\"name\":\"Player\",\"npc\":false,\"bornPlace\":"
        "-1}\n"
        "{\"t\":0.017,\"event\":\"state\",\"guy\":0,\"from\":\"creation\",\"to\":\"Wait\"}\n"
        "{\"t\":0.017,\"event\":\"npc\",\"guy\":0,\"from\":\"creation\",\"to\":\"Idle\"}\n"
        "{\"t\":0.017,\"event\":\"join\",\"guy\":1,\"name\":\"" +
            rival.body->gameObject().name() +
            "\",\"npc\":true,\"bornPlace\":-1}\n"
            "{\"t\":0.017,\"event\":\"state\",\"guy\":1,\"from\":\"creation\",\"to\":\"Wait\"}\n"
            "{\"t\":0.017,\"event\":\"npc\",\"guy\":1,\"from\":\"creation\",\"to\":\"Idle\"}\n");
    EXPECT_EQ(trace->GuyNumber(*player.body), 0);
    EXPECT_EQ(trace->GuyNumber(rival.body->transform()), 1);
}

TEST_F(MatchTraceTest, AMatchOfSwitchesScoresADeliveryAndARebirth) {
    guytest::Guy player = MakeGuy(false, {0, 0, 0});
    guytest::Guy rival = MakeGuy(true, {2, 0, 0});
    engine::GameObject& birth = engine::World::Get().CreateObject("Birth");
    birth.transform().position({-1.25f, 0, 4.5f});
    Frames(1);
    Take();
    Frames(59);

    Korvel::EventManager::GameType.Invoke(true);
    Korvel::ScoreManager& scores = Korvel::ScoreManager::Instance();
    scores.AddScore(&player.body->transform(), 1);
    rival.body->CurrentState(PlayerStateType::Faint);
    rival.body->CurrentState(PlayerStateType::Dead);
    // A stop changes no score: no line.
    scores.IsStopScore(&rival.body->transform(), true);
    scores.AddScore(&player.body->transform(), 3);
    ScoreHole::Delivered(*player.body, *rival.body, 3);
    scores.IsStopScore(&rival.body->transform(), false);
    rival.body->Reborn(birth.transform());
    scores.SubScore(&player.body->transform(), 2);
    trace->WriteEnd();

    EXPECT_EQ(Take(),
              "{\"t\":1.000,\"event\":\"match\",\"running\":true,\"level\":\"\"}\n"
              "{\"t\":1.000,\"event\":\"state\",\"guy\":0,\"from\":\"Wait\",\"to\":\"Idle\"}\n"
              "{\"t\":1.000,\"event\":\"state\",\"guy\":1,\"from\":\"Wait\",\"to\":\"Idle\"}\n"
              "{\"t\":1.000,\"event\":\"score\",\"guy\":0,\"add\":1,\"score\":1}\n"
              "{\"t\":1.000,\"event\":\"state\",\"guy\":1,\"from\":\"Idle\",\"to\":\"Faint\"}\n"
              "{\"t\":1.000,\"event\":\"state\",\"guy\":1,\"from\":\"Faint\",\"to\":\"Dead\"}\n"
              "{\"t\":1.000,\"event\":\"score\",\"guy\":0,\"add\":3,\"score\":4}\n"
              "{\"t\":1.000,\"event\":\"deliver\",\"carrier\":0,\"carried\":1,\"points\":3}\n"
              "{\"t\":1.000,\"event\":\"state\",\"guy\":1,\"from\":\"Dead\",\"to\":\"Idle\"}\n"
              "{\"t\":1.000,\"event\":\"reborn\",\"guy\":1,\"position\":[-1.250,0.000,4.500]}\n"
              "{\"t\":1.000,\"event\":\"score\",\"guy\":0,\"add\":-2,\"score\":2}\n"
              "{\"t\":1.000,\"event\":\"end\",\"ranking\":[0,1],\"scores\":[2,0]}\n");
}

TEST_F(MatchTraceTest, AStartNamesItsLevelAndEverySecondOfTheMatchHasTheActiveGuysPlaces) {
    guytest::Guy player = MakeGuy(false, {0, 0, 0});
    guytest::Guy rival = MakeGuy(true, {2, 0, 0});
    // The level controller sits on the root of the level built from its template.
    engine::World::Get().CreateObject("Long Hall(Clone)").AddComponent<LevelController>();
    // Bodies held where they are put: no floor under these.
    player.rootBody->isKinematic(true);
    rival.rootBody->isKinematic(true);
    Frames(1);
    Take();
    Frames(59);
    Korvel::EventManager::GameType.Invoke(true);
    player.body->transform().position({1, 0, -2});
    player.body->hips->position({1.5f, 0.25f, -2});
    Frames(60);
    rival.body->gameObject().SetActive(false);  // delivered: out of the arena
    Frames(60);
    Korvel::EventManager::GameType.Invoke(false);
    Frames(120);

    std::string text = Take();
    // Lines of switches and scores come in between; only these are of interest here.
    std::string kept;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"match\"") != std::string::npos ||
            line.find("\"pos\"") != std::string::npos)
            kept += line + "\n";
    EXPECT_EQ(kept,
              "{\"t\":1.000,\"event\":\"match\",\"running\":true,\"level\":\"Long Hall\"}\n"
              "{\"t\":2.000,\"event\":\"pos\",\"guys\":["
              "{\"guy\":0,\"position\":[1.000,0.000,-2.000],\"hips\":[1.500,0.250,-2.000]},"
              "{\"guy\":1,\"position\":[2.000,0.000,0.000],\"hips\":[2.000,0.000,0.000]}]}\n"
              "{\"t\":3.000,\"event\":\"pos\",\"guys\":["
              "{\"guy\":0,\"position\":[1.000,0.000,-2.000],\"hips\":[1.500,0.250,-2.000]}]}\n"
              "{\"t\":3.000,\"event\":\"match\",\"running\":false}\n");
}

TEST_F(MatchTraceTest, ANewSceneNumbersItsGuysAfreshAndTheClockGoesOn) {
    MakeGuy(false, {0, 0, 0});
    Frames(1);
    trace->NewScene();
    engine::World::Get().Reset();  // the old scene's objects go, the trace with them
    auto& next = engine::World::Get().CreateObject("Trace").AddComponent<app::MatchTrace>();
    next.out = &lines;
    Take();
    guytest::Guy again = MakeGuy(false, {0, 0, 0});
    Frames(1);
    EXPECT_EQ(next.GuyNumber(*again.body), 0);
    // The old trace's hooks were handed over: each line is written once.
    const std::string text = Take();
    EXPECT_EQ(text.find("\"guy\":0,\"from\":\"creation\",\"to\":\"Wait\""),
              text.rfind("\"guy\":0,\"from\":\"creation\",\"to\":\"Wait\""));
}

TEST_F(MatchTraceTest, AGuyWithoutARowStillJoinsAtTheEndOfItsHolding) {
    MakeGuy(false, {0, 0, 0});
    Frames(1);
    Take();
    // A guy seen first by its NPC machine, that never joins the scores.
    guytest::Guy stray = MakeGuy(true, {1, 0, 0});
    stray.body->NpcState(NpcStateType::LookAround);
    trace->Flush();
    EXPECT_EQ(
        Take(),
        "{\"t\":0.017,\"event\":\"join\",\"guy\":1,\"name\":\"Character\",\"npc\":true,"
        "\"bornPlace\":-1}\n"
        "{\"t\":0.017,\"event\":\"npc\",\"guy\":1,\"from\":\"creation\",\"to\":\"LookAround\"}\n");
}

}  // namespace
