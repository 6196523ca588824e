/*
 * Records what listeners hear as plain text, so that a test can compare the content and order of
 * calls in one step. Spy() puts a HubSpy on a new object; the test then subscribes its methods to
 * hub events, singly or through SubscribeAll, and each call goes through Record to the shared
 * trace. The trace is one global, so each test has to clear it before it starts.
 */
#pragma once
// A component that listens to the hub and writes what it hears to one trace, as
// "<label>:<event>[:<arguments>]", for the hub and graph node tests.

#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "toolkit/core/event_manager.h"

namespace Korvel::event_test {

using Trace = std::vector<std::string>;
// Inline, so all test files linked into one program share a single trace.
inline Trace trace;

// Capitalised like the text that graph values give for bools, so both kinds of line read alike.
inline std::string Text(bool b) {
    return b ? "True" : "False";
}
inline std::string Text(const engine::Ref<engine::Transform>& t) {
    // A reference to a destroyed transform prints as "null" too.
    return t ? t->name() : "null";
}

struct HubSpy : engine::Component {
    std::string label = "spy";
    bool subscribeOnStart = false;

    void Record(const std::string& event, const std::string& args = {}) {
        // Without arguments the second colon is left out: "spy:GameNext", but "spy:GameType:True".
        trace.push_back(label + ":" + event + (args.empty() ? "" : ":" + args));
    }

    void GameType(bool v) { Record("GameType", Text(v)); }
    void OtherGameType(bool v) { Record("OtherGameType", Text(v)); }
    void GameWinOrFail(bool v) { Record("GameWinOrFail", Text(v)); }
    void GameNext() { Record("GameNext"); }
    void GameLevelUp() { Record("GameLevelUp"); }
    void GamePause(bool v) { Record("GamePause", Text(v)); }
    void PlayerDeath(bool v) { Record("PlayerDeath", Text(v)); }
    void EnemyDeath(engine::Ref<engine::Transform> t) { Record("EnemyDeath", Text(t)); }
    void EnemyInfo(engine::Ref<engine::Transform> t) { Record("EnemyInfo", Text(t)); }
    void PlayerInfo(engine::Ref<engine::Transform> t) { Record("PlayerInfo", Text(t)); }
    void EnemyType(engine::Ref<engine::Transform> t, std::string s) {
        Record("EnemyType", Text(t) + "," + s);
    }
    void PlayerType(engine::Ref<engine::Transform> t, std::string s) {
        Record("PlayerType", Text(t) + "," + s);
    }
    void GoldChange(bool received, int32_t amount) {
        Record("GoldChange", Text(received) + "," + std::to_string(amount));
    }

    // The events the graph nodes raise, plus the two nothing raises.
    void SubscribeAll() {
        // GameWinOrFail and GoldChange are not in this list; a test that needs them adds them
        // itself.
        EventManager::GameType.Add(this, &HubSpy::GameType);
        EventManager::GameNext.Add(this, &HubSpy::GameNext);
        EventManager::GameLevelUp.Add(this, &HubSpy::GameLevelUp);
        EventManager::GamePause.Add(this, &HubSpy::GamePause);
        EventManager::PlayerDeath.Add(this, &HubSpy::PlayerDeath);
        EventManager::EnemyDeath.Add(this, &HubSpy::EnemyDeath);
        EventManager::EnemyInfo.Add(this, &HubSpy::EnemyInfo);
        EventManager::PlayerInfo.Add(this, &HubSpy::PlayerInfo);
        EventManager::EnemyType.Add(this, &HubSpy::EnemyType);
        EventManager::PlayerType.Add(this, &HubSpy::PlayerType);
    }

    // As the game's subscribers do: on the first frame.
    void Start() override {
        // The flag is read once, so set it before the object's first frame.
        if (subscribeOnStart) EventManager::GameType.Add(this, &HubSpy::GameType);
    }
};

// A spy on a new object of that name.
inline HubSpy& Spy(const std::string& label, engine::Transform* parent = nullptr) {
    HubSpy& spy = engine::World::Get().CreateObject(label, parent).AddComponent<HubSpy>();
    spy.label = label;
    return spy;
}

}  // namespace Korvel::event_test
