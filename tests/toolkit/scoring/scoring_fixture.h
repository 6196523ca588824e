#pragma once
// What the scoring tests share: a fresh world with the registry, guys as bare objects, and
// a spy on the registry's two hub events.
//
// Hub listeners live for the whole process; the spy subscribes as a component, so the
// world's Reset at the next set-up leaves it skipped rather than dangling.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/scoring/score_manager.h"

namespace Korvel::scoring_test {

constexpr float kFrame = 1.0f / 60.0f;

// Counts the registry's announcements, and the scores a listener reads while they happen.
struct RegistrySpy : engine::Component {
    int scoreChanges = 0;
    int playerChanges = 0;
    std::vector<int32_t> scoresSeen;  // the first row's score at each ScoreChange

    void Subscribe() {
        EventManager::ScoreChange.Add(this, &RegistrySpy::OnScoreChange);
        EventManager::ScorePlayerChange.Add(this, &RegistrySpy::OnPlayerChange);
    }
    void OnScoreChange() {
        ++scoreChanges;
        const auto& rows = ScoreManager::Instance().Players();
        if (!rows.empty()) scoresSeen.push_back(rows.front()->score);
    }
    void OnPlayerChange() { ++playerChanges; }
};

class ScoringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        registry = &world.CreateObject("ScoreManager").AddComponent<ScoreManager>();
        spy = &world.CreateObject("Spy").AddComponent<RegistrySpy>();
        spy->Subscribe();
    }
    void TearDown() override { engine::ResetEngine(); }

    engine::Transform& Guy(const std::string& name) { return world.CreateObject(name).transform(); }
    // Joins as the game does: the player blue with the protagonist flag, rivals red.
    engine::Transform& Join(const std::string& name, bool protagonist = false) {
        engine::Transform& guy = Guy(name);
        EXPECT_TRUE(registry->Join(guy, protagonist, protagonist ? kPlayerColor : kRivalColor));
        return guy;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) world.Frame(kFrame);
    }

    static std::vector<std::string> Names(const std::vector<PlayerScoreRow>& rows) {
        std::vector<std::string> names;
        for (const PlayerScoreRow& row : rows)
            names.push_back(row->player ? row->player->name() : "<none>");
        return names;
    }

    engine::World& world = engine::World::Get();
    ScoreManager* registry = nullptr;
    RegistrySpy* spy = nullptr;
};

}  // namespace Korvel::scoring_test
