#pragma once
// Small guy scenes built in code: guys laid out as the templates lay them out (a root with
// the character object and the puppet's object, whose first child holds the ragdoll root
// body), and recording stand-ins for the state classes, registered under the real names
// for the length of a test and restored afterwards.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/class_registry.h"
#include "engine/graph/scene_variables.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/puppet.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "game/guys/player_body.h"
#include "game/match/game_reset.h"
#include "game/match/player_controller.h"

namespace guytest {

// Every enter and exit of a stand-in state, as "enter PlayerStateIdle Player".
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

class RecordingState : public Korvel::NormalStateBase<PlayerBody> {
  public:
    explicit RecordingState(std::string name) : name_(std::move(name)) {}
    void StateEnter(engine::Component& host) override {
        NormalStateBase::StateEnter(host);
        Journal().push_back("enter " + name_ + " " + host.gameObject().name());
        // As the real waiting state does: a waiting guy does not steer.
        if (name_ == "PlayerStateWait") Self->NpcState(NpcStateType::Idle);
    }
    void StateExit(engine::Component& host) override {
        NormalStateBase::StateExit(host);
        Journal().push_back("exit " + name_ + " " + host.gameObject().name());
    }
    void StateUpdate(engine::Component&) override { ++updates; }
    int updates = 0;

  private:
    std::string name_;
};

inline const std::vector<std::string>& StateClassNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (std::string_view n : engine::EnumNames<PlayerStateType>::names)
            all.push_back("PlayerState" + std::string(n));
        for (std::string_view n : engine::EnumNames<NpcStateType>::names)
            all.push_back("NpcState" + std::string(n));
        return all;
    }();
    return names;
}

struct Guy {
    PlayerBody* body = nullptr;
    engine::Transform* root = nullptr;
    engine::Rigidbody* rootBody = nullptr;
};

class GuySceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGame();
        Journal().clear();
        for (const std::string& name : StateClassNames()) {
            const engine::ClassRegistry::Factory* old =
                engine::ClassRegistry::Find(engine::kMainModule, name);
            saved_.emplace_back(name, old ? std::optional(*old) : std::nullopt);
            engine::ClassRegistry::Register(engine::kMainModule, name, [name] {
                return std::make_unique<RecordingState>(name);
            });
        }
        Running(true);
    }
    void TearDown() override {
        // Classes without an earlier registration keep the stand-in; nothing else uses them
        // outside these fixtures, which register their own.
        for (auto& [name, factory] : saved_)
            if (factory) engine::ClassRegistry::Register(engine::kMainModule, name, *factory);
        ResetGame();
    }

    static void Running(bool on) {
        engine::graph::SceneVariables::Set("GameType", engine::graph::Value(on));
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::World::Get().Frame(1.0f / 60.0f);
    }

    // A spawned root at `at` holding the character object and the puppet's object.
    Guy MakeGuy(bool npc, engine::Vector3 at) {
        engine::World& world = engine::World::Get();
        Guy g;
        engine::GameObject& root = world.CreateObject("Root" + std::to_string(count_++));
        root.transform().position(at);
        g.root = &root.transform();
        engine::GameObject& character = world.CreateObject("Character", g.root);
        g.body = &character.AddComponent<PlayerBody>();
        g.body->NPC = npc;
        engine::GameObject& puppetObject = world.CreateObject("Puppet", g.root);
        engine::GameObject& hips = world.CreateObject("Hips", &puppetObject.transform());
        g.rootBody = &hips.AddComponent<engine::Rigidbody>();
        g.rootBody->isKinematic(true);
        g.body->puppet = &puppetObject.AddComponent<engine::Puppet>();
        g.body->hips = &hips.transform();
        g.body->leftJoint = &world.CreateObject("LeftHand", &character.transform())
                                 .AddComponent<engine::CharacterJoint>();
        g.body->rightJoint = &world.CreateObject("RightHand", &character.transform())
                                  .AddComponent<engine::CharacterJoint>();
        g.rootBody->isKinematic(false);
        return g;
    }

    static int Count(const std::string& line) {
        int n = 0;
        for (const std::string& l : Journal()) n += l == line;
        return n;
    }

  private:
    std::vector<std::pair<std::string, std::optional<engine::ClassRegistry::Factory>>> saved_;
    int count_ = 0;
};

}  // namespace guytest
