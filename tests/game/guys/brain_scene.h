#pragma once
// Guy scenes for the NPC brain and the score holes: the guy scene's stand-in player states
// with the real NPC states registered over theirs, physics and a baked floor to walk on,
// rivals with a capsule on the guys' layer and a navigation agent, score holes on their own
// layer, and the roster's birth places. Every delivery is written down as it is announced.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation.h"
#include "engine/nav/navigation_system.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/world.h"
#include "game/guys/npc_states.h"
#include "game/guys/score_hole.h"
#include "game/match/level_controller.h"
#include "tests/game/guys/guy_scene.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/scoring/score_manager.h"

namespace braintest {

inline constexpr int kGuyLayer = 8;
inline constexpr int kHoleLayer = 11;
inline constexpr int32_t kGuyMask = 1 << kGuyLayer;

struct Delivery {
    PlayerBody* carrier;
    PlayerBody* carried;
    int32_t points;
    int frame;  // frames stepped by the fixture when it happened
};

// A hole whose 2 x 2 x 2 trigger stands on the floor at `at`, on the holes' layer.
inline ScoreHole& MakeHole(engine::Vector3 at, int32_t mask = kGuyMask,
                           const std::string& name = "Hole") {
    engine::GameObject& o = engine::World::Get().CreateObject(name);
    o.layer(kHoleLayer);
    o.transform().position(at);
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.size(engine::Vector3(2, 2, 2));
    box.center(engine::Vector3(0, 1, 0));
    box.isTrigger(true);
    ScoreHole& hole = o.AddComponent<ScoreHole>();
    hole.layer = mask;
    return hole;
}

class BrainSceneTest : public guytest::GuySceneTest {
  protected:
    void SetUp() override {
        GuySceneTest::SetUp();
        // The bare guys' joints and the roster's stand-alone managers complain; not our business.
        engine::Log::SetEcho(false);
        RegisterNpcStates();
        deliveries.clear();
        ScoreHole::Delivered = [this](PlayerBody& carrier, PlayerBody& carried, int32_t points) {
            deliveries.push_back({&carrier, &carried, points, frame});
        };
        // A 40 x 40 floor whose top is at y = 0, solid for the capsules and baked for the agents.
        engine::GameObject& floor = engine::World::Get().CreateObject("Floor");
        floor.transform().position(engine::Vector3(0, -0.25f, 0));
        floor.AddComponent<engine::BoxCollider>().size(engine::Vector3(40, 0.5f, 40));
        engine::NavBakeInput input;
        input.AddBox(engine::Vector3(0, -0.25f, 0), engine::Vector3(40, 0.5f, 40),
                     engine::NavSurface::Walkable);
        engine::Navigation::Bake(input, "brain test floor");
    }
    void TearDown() override {
        ScoreHole::Delivered = nullptr;
        PlayerBody::NpcRecorded = nullptr;
        GuySceneTest::TearDown();
        engine::Log::SetEcho(true);
    }

    void Step(int n) {
        for (int i = 0; i < n; ++i) {
            ++frame;
            engine::World::Get().Frame(1.0f / 60.0f);
        }
    }
    static int Seconds(float s) { return static_cast<int>(s * 60.0f + 0.5f); }

    // A guy whose character object carries a capsule on the guys' layer and, for a rival, a
    // navigation agent.
    guytest::Guy Rival(engine::Vector3 at, bool npc = true) {
        guytest::Guy g = MakeGuy(npc, at);
        engine::GameObject& character = g.body->gameObject();
        character.layer(kGuyLayer);
        engine::CharacterController& capsule =
            character.AddComponent<engine::CharacterController>();
        capsule.radius(0.3f);
        capsule.height(1.8f);
        capsule.center(engine::Vector3(0, 0.9f, 0));
        g.body->characterCtrl = &capsule;
        if (npc) g.body->agent = &character.AddComponent<engine::NavMeshAgent>();
        // A body left to gravity with nothing under it would fall for the whole test.
        g.rootBody->isKinematic(true);
        return g;
    }

    // An animator with the one parameter the brain writes.
    engine::Animator& GiveAnimator(PlayerBody& guy) {
        if (!animatorController_)
            animatorController_ = engine::AnimatorController::FromJson(nlohmann::json::parse(R"({
                "type": "AnimatorController",
                "parameters": [{"name": "MotionSpeed", "type": "Float", "default": 0}],
                "layers": [{"states": [{"name": "Walk", "motion": "locomotion", "length": 1,
                                        "loop": true, "blendParameter": "MotionSpeed"}]}]})"),
                                                                       "brain test animator");
        engine::Animator& ani = guy.gameObject().AddComponent<engine::Animator>();
        ani.runtimeAnimatorController(animatorController_.get());
        guy.ani = &ani;
        return ani;
    }

    static ScoreHole& Hole(engine::Vector3 at, int32_t mask = kGuyMask,
                           const std::string& name = "Hole") {
        return MakeHole(at, mask, name);
    }

    // Records `place` as the birth place of the root `guy` was spawned as.
    static void BornAt(const guytest::Guy& guy, engine::Vector3 at) {
        engine::Transform& place = engine::World::Get().CreateObject("BornPlace").transform();
        place.position(at);
        LevelController& level = LevelController::Instance();
        level.bornPlaces.emplace_back(&place);
        level.bornIndex[guy.root->handleId()] = static_cast<int32_t>(level.bornPlaces.size() - 1);
    }

    // `carried` fainted and picked up by `carrier`, both already in a running match.
    static void PickUp(const guytest::Guy& carrier, const guytest::Guy& carried) {
        carried.body->CurrentState(PlayerStateType::Faint);
        carried.body->CatchBy(*carrier.body);
        carrier.body->leftJoint->connectedBody(carried.rootBody);
        carrier.body->rightJoint->connectedBody(carried.rootBody);
    }

    static void StartMatch() { Korvel::EventManager::GameType.Invoke(true); }

    static Korvel::PlayerScoreRow RowOf(const PlayerBody& who) {
        return Korvel::ScoreManagerEx::Find(Korvel::ScoreManager::Instance().Players(),
                                            &who.transform());
    }

    static bool InRoster(const PlayerBody& who) {
        for (const engine::Ref<PlayerBody>& g : PlayerController::Players)
            if (g.Get() == &who) return true;
        return false;
    }

    // Burns draws of the shared source until its next value() lands on the wanted side of
    // one half, so a test can pick a branch of a half-and-half choice.
    static void NextDrawAbove(bool above) {
        for (;;) {
            engine::Prng peek = engine::Random::generator();
            if ((peek.Value01() > 0.5f) == above) return;
            engine::Random::value();
        }
    }

    template <class S>
    static S& NpcStateOf(PlayerBody& guy) {
        S* s = dynamic_cast<S*>(guy.NpcCurrent());
        EXPECT_NE(s, nullptr);
        return *s;
    }

    static float Planar(engine::Vector3 v) { return std::hypot(v.x, v.z); }

    std::vector<Delivery> deliveries;
    int frame = 0;

  private:
    std::unique_ptr<engine::AnimatorController> animatorController_;
};

}  // namespace braintest
