// One match from the scene's start: the build, the spawn, the start and the end.

#include <gmock/gmock.h>

#include <set>
#include <utility>

#include "engine/core/math.h"
#include "engine/core/time.h"
#include "game/match/player_controller.h"
#include "match_fixture.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/movement/player_character_input_manager.h"

namespace match_test {
namespace {

using ::testing::ElementsAre;

TEST_F(MatchTest, TheLevelIsBuiltBeforeTheGuysAreSpawnedAndTheGuysStartAfterwardsInSpawnOrder) {
    LoadScene();
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"level Arena A", "spawn Player", "spawn Rival",
                                                 "spawn Rival", "spawn Rival", "spawn Rival"}));
    journal.clear();
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"start Player", "start Rival", "start Rival",
                                                 "start Rival", "start Rival"}));
    EXPECT_TRUE(log.Contains("Arena A"));
    // The level is in the map, its mesh is baked, and the roster was made empty.
    ASSERT_EQ(manager->map->childCount(), 1);
    // The level's mark wrote its name without this suffix from its Awake, so the copy gets the
    // suffix only after that.
    EXPECT_EQ(manager->map->GetChild(0).name(), "Arena A(Clone)");
    EXPECT_TRUE(engine::Navigation::HasMesh());
}

TEST_F(MatchTest, GameTypeTrueReachesTheManagerThenTheControllerThenTheGuys) {
    LoadScene();
    // Two frames, because the guys subscribe to GameType in their Start, which runs in the second.
    // After one frame no guy would hear the start.
    Frames(2);
    journal.clear();
    Start();
    // The hook is raised by the manager before the clock starts; the guys hear it running.
    EXPECT_THAT(journal, ElementsAre("hook True", "timer shows True", "leaderboard shows True",
                                     "guy hears True with the clock running",
                                     "guy hears True with the clock running",
                                     "guy hears True with the clock running",
                                     "guy hears True with the clock running",
                                     "guy hears True with the clock running"));
    EXPECT_TRUE(log.Contains("Game type: <color=#00FF00>True</color>"));
    EXPECT_FLOAT_EQ(manager->timerView->timeTotal, 180.0f);
    // The joystick drives the player's guy.
    EXPECT_EQ(Korvel::PlayerCharacterInputManager::Instance().target.Get(),
              Guys()[0]->GetChild(0).gameObject().GetComponent<engine::MovementInput>());
    // The scene variable stays as the scene declared it until the match ends.
    EXPECT_TRUE(manager->GameType());
}

TEST_F(MatchTest, FiveBirthPlacesGiveOnePlayerAndFourRivalsEachOnItsOwnPlace) {
    std::set<int> playerPlaces;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        ResetGame();
        // Seeded after the reset and before the load, so that the draws of the spawn depend on
        // this seed.
        engine::Random::InitState(seed);
        LoadScene();
        Frames(1);
        const std::vector<engine::Transform*> guys = Guys();
        ASSERT_EQ(guys.size(), 5u);
        EXPECT_EQ(guys[0]->name(), "Player");
        EXPECT_EQ(controller->player.Get(), guys[0]);
        std::set<engine::Transform*> places;
        for (size_t i = 0; i < guys.size(); ++i) {
            if (i > 0) {
                EXPECT_EQ(guys[i]->name(), "Rival");
            }
            engine::Transform* place = controller->GetBornPlace(guys[i]);
            ASSERT_NE(place, nullptr);
            EXPECT_EQ(guys[i]->parent(), place);
            places.insert(place);
        }
        // The set drops duplicates, so two guys sharing a birth place would leave fewer than five.
        EXPECT_EQ(places.size(), 5u);
        for (int i = 0; i < 5; ++i)
            if (controller->bornPlaces[static_cast<size_t>(i)].Get() == guys[0]->parent())
                playerPlaces.insert(i);
        // Only spawned roots have a birth place.
        EXPECT_EQ(controller->GetBornPlace(&manager->transform()), nullptr);
    }
    // A player put on a fixed place would pass every check in the loop. Over twelve seeds it has
    // to turn up on at least two.
    EXPECT_GT(playerPlaces.size(), 1u);
}

TEST_F(MatchTest, TheSpawnDrawsThePlayersPlaceThenOneTurnForThePlayerThenOnePerRival) {
    constexpr uint64_t kSeed = 77;
    engine::Random::InitState(kSeed);
    LoadScene();
    Frames(1);
    // One more draw after the spawn shows how far the generator has moved. The replay below has to
    // arrive at the same number.
    const int32_t afterSpawn = engine::Random::Range(0, 1 << 30);

    engine::Random::InitState(kSeed);
    const int32_t playerPlace = engine::Random::Range(0, 5);
    std::vector<float> turns;
    // The first turn is the player's and the other four belong to the rivals, so the replay makes
    // six draws in all with the place.
    for (int i = 0; i < 5; ++i) turns.push_back(engine::Random::Range(0.0f, 360.0f));
    EXPECT_EQ(engine::Random::Range(0, 1 << 30), afterSpawn);

    const std::vector<engine::Transform*> guys = Guys();
    ASSERT_EQ(guys.size(), 5u);
    EXPECT_EQ(guys[0]->parent(), controller->bornPlaces[static_cast<size_t>(playerPlace)].Get());
    std::vector<int> rivalPlaces;
    // The rivals fill the places left over in ascending order. With the player on place 2 they
    // take 0, 1, 3 and 4, so guys[3] stands on place 3.
    for (int i = 0; i < 5; ++i)
        if (i != playerPlace) rivalPlaces.push_back(i);
    for (size_t g = 0; g < guys.size(); ++g) {
        SCOPED_TRACE(g);
        if (g > 0) {
            EXPECT_EQ(guys[g]->parent(),
                      controller->bornPlaces[static_cast<size_t>(rivalPlaces[g - 1])].Get());
        }
        // The reference object has no parent, so its local rotation is the drawn turn alone, which
        // is what each guy must have relative to its birth place.
        engine::Transform& expected = engine::World::Get().CreateObject("turned").transform();
        expected.Rotate(engine::kUp, turns[g], engine::Space::Self);
        const engine::Quaternion a = guys[g]->localRotation(), b = expected.localRotation();
        // A quaternion and its negative are the same rotation, so the size of the dot product is
        // compared with 1 and its sign is ignored.
        EXPECT_NEAR(std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f, 1e-5f);
    }
}

TEST_F(MatchTest,
       TheEndOfTheMatchHidesTheCountdownStoresTheNextLevelWritesTheVariableAndTellsTheUi) {
    LoadScene();
    Frames(2);
    Start();
    journal.clear();
    Korvel::EventManager::GameType.Invoke(false);
    EXPECT_TRUE(log.Contains("Game type: <color=#00FF00>False</color>"));
    // The whole end runs before the hook, and before the guys hear the end.
    ASSERT_GE(journal.size(), 2u);
    // Nothing is wired to this node's value input, so it reads the empty default and writes
    // "null".
    EXPECT_EQ(journal[0], "ui event null");
    EXPECT_EQ(journal[1], "hook False");
    EXPECT_FALSE(manager->countView->gameObject().activeSelf());
    EXPECT_FALSE(manager->GameType());
    EXPECT_EQ(Korvel::LevelControllerPuzzle::instance->levelIndex, 1);
    EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 1);
    // A graph's GameLevelUp skips one more level.
    Korvel::EventManager::GameLevelUp.Invoke();
    EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 2);
}

TEST_F(MatchTest, AMatchOfThreeMinutesEndsOnceAtOneHundredAndEightySeconds) {
    LoadScene();
    Frames(2);
    Start();
    // 179.9 s and then 0.2 s bracket the 180 s of the match. The further 60 s would show a clock
    // that fires again.
    engine::World::Get().Simulate(179.9f);
    EXPECT_EQ(counter->ends, 0);
    engine::World::Get().Simulate(0.2f);
    EXPECT_EQ(counter->ends, 1);
    engine::World::Get().Simulate(60.0f);
    EXPECT_EQ(counter->ends, 1);
    EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 1);
}

// Raises GameType true from inside a frame, once, as the start page's graph does.
struct StartPage : engine::Component {
    bool press = false;
    uint64_t pressedIn = 0;
    void Update() override {
        // The exchange clears the flag as it reads it, so one press raises the event in one frame
        // only.
        if (!std::exchange(press, false)) return;
        pressedIn = engine::Time::frameCount();
        Korvel::EventManager::GameType.Invoke(true);
    }
};

TEST_F(MatchTest, AMatchStartedInsideAFrameEndsExactlyOneHundredAndEightySecondsLater) {
    // Made before the scene, it updates before the level timer does, as the runner's does.
    engine::GameObject& page = engine::World::Get().CreateObject("StartPage");
    // The page is made before the scene is loaded and has to outlive that load, or nothing would
    // press start.
    engine::World::Get().DontDestroyOnLoad(page);
    StartPage& start = page.AddComponent<StartPage>();
    uint64_t endedIn = 0;
    Korvel::EventManager::GameType.Add(&page, [&endedIn](bool running) {
        if (!running) endedIn = engine::Time::frameCount();
    });
    LoadScene();
    Frames(2);
    start.press = true;
    // Ten frames more than the 10800 of the match, so that an end that comes slightly late is
    // still recorded and fails on the exact count below.
    Frames(180 * 60 + 10);
    ASSERT_NE(start.pressedIn, 0u);
    EXPECT_EQ(counter->ends, 1);
    // Both numbers are taken inside a frame, so the difference is a whole number of frames with no
    // rounding of seconds in it.
    EXPECT_EQ(endedIn - start.pressedIn, 180u * 60u) << "frames of 1/60 s";
}

TEST_F(MatchTest, AClockStillRunningAfterAGraphEndedTheMatchDoesNotEndItAgain) {
    LoadScene();
    Frames(2);
    Start();
    Frames(30);
    Korvel::EventManager::GameType.Invoke(false);
    // The 30 frames above used 0.5 s of the 180, so 181 s is enough for a running clock to reach
    // zero. A second end would raise the count to 2 and move the stored level on again.
    engine::World::Get().Simulate(181.0f);
    EXPECT_EQ(counter->ends, 1);
    EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 1);
}

TEST_F(MatchTest, AMatchOfZeroMinutesEndsInTheFirstFrameAfterTheStart) {
    setting.levelTime = 0;
    LoadScene();
    Frames(2);
    Start();
    // The start itself must not end the match, even with no time to play. The end comes from the
    // next frame.
    EXPECT_EQ(counter->ends, 0);
    Frames(1);
    EXPECT_EQ(counter->ends, 1);
}

TEST_F(MatchTest, ARebirthCountdownOnScreenAtTheEndIsHiddenAndNeverCallsBack) {
    LoadScene();
    Frames(2);
    Start();
    bool reborn = false;
    manager->ShowDeadCount(5, [&reborn] { reborn = true; });
    EXPECT_TRUE(manager->countView->gameObject().activeSelf());
    // 60 frames are 1 s of the 5 s countdown. The 10 s simulated after the end cover the other 4,
    // so a countdown that was only hidden would still call back.
    Frames(60);
    Korvel::EventManager::GameType.Invoke(false);
    engine::World::Get().Simulate(10.0f);
    EXPECT_FALSE(reborn);
    EXPECT_FALSE(manager->countView->gameObject().activeSelf());
}

TEST_F(MatchTest, WithDebugOpenTheLevelAlreadyUnderTheMapIsKept) {
    // Set before the load, because BuildScene reads it both for the level list and to put the
    // placed level under the map.
    debugOpen = true;
    LoadScene();
    Frames(1);
    ASSERT_EQ(manager->map->childCount(), 1);
    EXPECT_EQ(manager->map->GetChild(0).name(), "Placed level");
    EXPECT_FALSE(Journaled("level Arena A"));
    EXPECT_FALSE(log.Contains("Arena A"));
    // A second frame shows that no level is added later either.
    Frames(1);
    EXPECT_EQ(manager->map->childCount(), 1);
}

TEST_F(MatchTest, ALevelWithoutBornPlaceIsReportedAndTheRosterIsStillMade) {
    // Replaced before the load, because the level list keeps raw pointers to these templates. The
    // first entry is the one a fresh game builds.
    levels_[0] = Level("Bare", false);
    // A leftover entry from before the load. Only a roster that is really made anew comes out
    // empty.
    PlayerController::Players.push_back(nullptr);
    LoadScene();
    Frames(1);
    EXPECT_TRUE(log.Contains(
        "Level \"Bare\" has no \"BornPlace\" object: the roster is created at the level's origin"));
    EXPECT_TRUE(PlayerController::Players.empty());
}

TEST_F(MatchTest, ALevelWithNothingToWalkOnIsReportedByNameAndTheMatchGoesOn) {
    // The level keeps its "BornPlace" and loses only the floor, so the missing ground is the one
    // thing to report.
    levels_[0] = Level("Void", true, false);
    LoadScene();
    Frames(2);
    bool named = false;
    // Only the level's name in an entry of error level is asked for, so the wording of the message
    // is free to change.
    for (const engine::LogEntry& e : log.entries())
        named = named ||
                (e.level == engine::LogLevel::Error && e.text.find("Void") != std::string::npos);
    EXPECT_TRUE(named);
    EXPECT_EQ(Guys().size(), 5u);
}

TEST_F(MatchTest, NoBirthPlacesIsReportedAndNobodyIsSpawned) {
    births = 0;
    LoadScene();
    Frames(2);
    EXPECT_TRUE(log.Contains(
        "LevelController on \"LevelController\": bornPlaces is empty: no guy is spawned"));
    EXPECT_TRUE(Guys().empty());
    Start();  // the match still starts and ends without anyone
    Korvel::EventManager::GameType.Invoke(false);
    EXPECT_EQ(counter->ends, 1);
}

}  // namespace
}  // namespace match_test
