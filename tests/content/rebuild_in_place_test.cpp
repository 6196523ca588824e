// The shipped scene with reloadScene off: GameNext rebuilds the level in place, and the
// guys of the match that ended, however it left them, stand at the new level's birth
// places for the next one, listed in the roster, with their score rows.

#include <algorithm>
#include <functional>
#include <glm/geometric.hpp>
#include <set>
#include <string>
#include <vector>

#include "content_fixture.h"
#include "engine/character/third_person_controller.h"
#include "engine/core/random.h"
#include "engine/graph/events.h"
#include "engine/physics/character_controller.h"
#include "game/guys/player_body.h"
#include "game/guys/score_hole.h"
#include "game/match/game_manager.h"
#include "game/match/level_controller.h"
#include "toolkit/camera/camera_manager.h"
#include "toolkit/scoring/score_manager.h"

namespace content_test {
namespace {

void Steps(int frames) {
    for (int i = 0; i < frames; ++i) engine::World::Get().Frame(kFrame);
}

// `carrier` picks the fainted `carried` up by the feet.
void Carry(PlayerBody& carrier, PlayerBody& carried) {
    carried.CurrentState(PlayerStateType::Faint);
    carried.CatchBy(carrier);
    ASSERT_EQ(carrier.CurrentState(), PlayerStateType::Drag);
    ASSERT_EQ(carried.CurrentState(), PlayerStateType::Drop);
}

// The carrier's wait in a hole completes: the carried guy is delivered.
void Deliver(PlayerBody& carrier, PlayerBody& carried) {
    Carry(carrier, carried);
    ASSERT_FALSE(ScoreHole::All().empty());
    ScoreHole::All().front()->TriggerEnter(*carrier.characterCtrl);
    ASSERT_EQ(carried.CurrentState(), PlayerStateType::Dead);
}

class RebuildInPlace : public ContentTest {
  protected:
    void SetUp() override {
        ContentTest::SetUp();
        engine::Random::InitState(11);
        engine::World::Get().SetBuildScene(0, "Main", [](engine::Scene&) {
            engine::LoadSceneContent("scenes/main");
            engine::World::Get().FindFirstObjectByType<GameManager>()->reloadScene = false;
        });
        engine::World::Get().LoadSceneNow(0);
        // A second, as a player would wait: the guys have had their first frames.
        Frames(60);
        for (PlayerBody* guy : Guys()) {
            if (guy->NPC)
                rivals.push_back(guy);
            else
                player = guy;
        }
        ASSERT_TRUE(player);
        ASSERT_GE(rivals.size(), 2u);
    }

    static std::vector<PlayerBody*> Guys() {
        return engine::World::Get().FindObjectsByType<PlayerBody>(true);
    }
    static void Press(const char* page, const char* event) {
        engine::graph::TriggerCustomEvent(*engine::World::Get().Find(page), event);
    }
    static void Start() { Press("StartPage", "Start"); }
    static void Next() { Press("ResultPage", "Next"); }
    // As the level timer ends it.
    static void End() { LevelController::Instance().GameEnd(); }

    static int32_t ScoreOf(const PlayerBody& guy) {
        const Korvel::PlayerScoreRow row = Korvel::ScoreManagerEx::Find(
            Korvel::ScoreManager::Instance().Players(), &guy.transform());
        return row ? row->score : -1;
    }

    // Every guy of the match waits at a birth place of its own in the level in charge, as
    // if spawned there: listed once in the roster, the player first, each with its named,
    // scoring row, and the camera on the player.
    void ExpectEveryGuyBackAtABirthPlace() const {
        ASSERT_TRUE(player) << "the player's guy went with its level";
        for (const engine::Ref<PlayerBody>& rival : rivals)
            ASSERT_TRUE(rival) << "a rival went with its level";
        const std::vector<PlayerBody*> guys = Guys();
        ASSERT_EQ(guys.size(), 8u);
        const LevelController& level = LevelController::Instance();
        std::set<const engine::Transform*> places;
        for (PlayerBody* guy : guys) {
            SCOPED_TRACE(guy->gameObject().name());
            EXPECT_TRUE(guy->gameObject().activeInHierarchy());
            EXPECT_EQ(guy->CurrentState(), PlayerStateType::Wait);
            EXPECT_FALSE(guy->droper);
            const engine::Transform* root = guy->transform().parent();
            const engine::Transform* place = level.GetBornPlace(root);
            ASSERT_NE(place, nullptr);
            EXPECT_EQ(root->parent(), place);
            EXPECT_TRUE(places.insert(place).second) << "two guys at one birth place";
            EXPECT_NEAR(glm::distance(guy->transform().position(), place->position()), 0, 1e-4);
            EXPECT_EQ(std::count(PlayerController::Players.begin(), PlayerController::Players.end(),
                                 engine::Ref<PlayerBody>(guy)),
                      1);
        }
        EXPECT_EQ(level.player.Get(), player->transform().parent());
        ASSERT_EQ(PlayerController::Players.size(), 8u);
        EXPECT_EQ(PlayerController::Players.front(), player);
        const auto& rows = Korvel::ScoreManager::Instance().Players();
        ASSERT_EQ(rows.size(), 8u);
        for (const Korvel::PlayerScoreRow& row : rows) {
            ASSERT_TRUE(row->player);
            EXPECT_FALSE(row->player->gameObject().name().empty());
            EXPECT_FALSE(row->dead) << row->player->gameObject().name();
        }
        const Korvel::CameraManager& camera = Korvel::CameraManager::Instance();
        EXPECT_EQ(camera.Player(), &player->transform());
        EXPECT_EQ(camera.Temporary(), nullptr);
    }

    // Held by handle: a guy that went with its level tests as missing.
    engine::Ref<PlayerBody> player;
    std::vector<engine::Ref<PlayerBody>> rivals;
};

struct EndOfMatch {
    const char* what;
    // Played while the match runs, just before its end: what the end leaves behind.
    std::function<void(PlayerBody& player, PlayerBody& carrier, PlayerBody& carried)> before;
    PlayerStateType carriedAfterEnd;
    int framesAfterEnd;  // before Next
};

void PrintTo(const EndOfMatch& c, std::ostream* out) {
    *out << c.what;
}

class RebuildAfter : public RebuildInPlace, public ::testing::WithParamInterface<EndOfMatch> {};

TEST_P(RebuildAfter, EveryGuyWaitsAtABirthPlaceOfTheNextLevelAndPlaysIt) {
    // The carrier joined the hub after the carried guy: at the end its handler runs last,
    // and drops the guy it still carries dead.
    PlayerBody& carrier = *rivals[1];
    PlayerBody& carried = *rivals[0];
    PlayerBody& playerGuy = *player;
    Start();
    Frames(60);
    ASSERT_NO_FATAL_FAILURE(GetParam().before(playerGuy, carrier, carried));
    std::vector<int32_t> scores;
    for (const PlayerBody* guy : Guys()) scores.push_back(ScoreOf(*guy));
    const std::string firstLevel = LevelController::Instance().gameObject().name();
    End();
    ASSERT_EQ(carried.CurrentState(), GetParam().carriedAfterEnd);
    Frames(GetParam().framesAfterEnd);
    Next();
    Frames(1);
    ASSERT_NE(LevelController::Instance().gameObject().name(), firstLevel);
    ASSERT_NO_FATAL_FAILURE(ExpectEveryGuyBackAtABirthPlace());
    std::vector<int32_t> carriedOver;
    for (const PlayerBody* guy : Guys()) carriedOver.push_back(ScoreOf(*guy));
    EXPECT_EQ(carriedOver, scores);

    // Nothing left of the last match's deaths acts while they wait: a rise out of the
    // arena would switch its guy off again.
    Frames(90);
    ASSERT_NO_FATAL_FAILURE(ExpectEveryGuyBackAtABirthPlace());

    Start();
    Frames(1);
    for (const PlayerBody* guy : Guys()) EXPECT_EQ(guy->CurrentState(), PlayerStateType::Idle);
    ASSERT_TRUE(player->personController);
    EXPECT_TRUE(player->personController->isActiveAndEnabled()) << "the player walks again";
    // A rival's rebirth left from the last match would list its guy a second time.
    Frames(6 * 60);
    std::set<const PlayerBody*> listed;
    for (const engine::Ref<PlayerBody>& guy : PlayerController::Players)
        EXPECT_TRUE(listed.insert(guy.Get()).second) << guy->gameObject().name();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildAfter,
    ::testing::Values(
        EndOfMatch{"APlainEnd", [](PlayerBody&, PlayerBody&, PlayerBody&) {}, PlayerStateType::Wait,
                   60},
        // Delivered a moment before the end and GameNext at once: still rising, its
        // rebirth pending.
        EndOfMatch{"ARivalRisingOutOfTheArena",
                   [](PlayerBody&, PlayerBody& carrier, PlayerBody& carried) {
                       Deliver(carrier, carried);
                       Steps(12);
                   },
                   PlayerStateType::Wait, 0},
        // Risen and switched off 3 m above its old birth place, its scoring stopped.
        EndOfMatch{"ARivalDeliveredAndGone",
                   [](PlayerBody&, PlayerBody& carrier, PlayerBody& carried) {
                       Deliver(carrier, carried);
                       Steps(90);
                   },
                   PlayerStateType::Wait, 60},
        // Still carried at the end: made dead by its carrier, lying where it was dropped.
        EndOfMatch{
            "ARivalCarriedAtTheEnd",
            [](PlayerBody&, PlayerBody& carrier, PlayerBody& carried) { Carry(carrier, carried); },
            PlayerStateType::Dead, 60},
        // Its countdown hidden at the end, the camera on the leader.
        EndOfMatch{"ThePlayerDeliveredAndGone",
                   [](PlayerBody& player, PlayerBody& carrier, PlayerBody&) {
                       Deliver(carrier, player);
                       Steps(90);
                       ASSERT_NE(Korvel::CameraManager::Instance().Temporary(), nullptr);
                   },
                   PlayerStateType::Wait, 60}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(RebuildInPlace, ThreeLevelsInARowPlayTheSameGuys) {
    std::set<std::string> levels;
    for (int match = 0; match < 3; ++match) {
        SCOPED_TRACE(match + 1);
        levels.insert(LevelController::Instance().gameObject().name());
        Start();
        Frames(120);
        End();
        Frames(60);
        Next();
        Frames(1);
        ASSERT_NO_FATAL_FAILURE(ExpectEveryGuyBackAtABirthPlace());
    }
    EXPECT_EQ(levels.size(), 3u);
    for (const auto& entry : log.entries())
        EXPECT_NE(entry.level, engine::LogLevel::Error) << entry.text;
}

}  // namespace
}  // namespace content_test
