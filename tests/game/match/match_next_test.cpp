// After the match: GameNext reloads the scene (or rebuilds the level in place), and the
// stored level index decides what the next scene builds.

#include <algorithm>
#include <set>

#include "game/match/player_controller.h"
#include "match_fixture.h"
#include "toolkit/core/common_korvel.h"

namespace match_test {
namespace {

// Plays a match to its end, raises GameNext and looks at what the world holds afterwards. With a
// scene reload the old manager dies and the new scene builds the level the preferences name;
// without it the level under the manager's map is swapped and the guys live on. Tests set flags
// such as reloadScene before LoadScene, then run Start, GameType(false) and GameNext, and read the
// journal, the log and Refs taken beforehand. InPlaceTest supplies levels with their own
// controller, and InPlaceCountTest varies how many birth places the second one has.
int GameTypeLines(const engine::LogCapture& log) {
    int n = 0;
    // rfind with position 0 can match only at the very start, so a line that merely contains the
    // text is not counted.
    for (const engine::LogEntry& e : log.entries())
        n += e.text.rfind("Game type: ", 0) == 0 ? 1 : 0;
    return n;
}

TEST_F(MatchTest, GameNextStopsPendingDelayedCallsAndReloadsTheSceneOnTheNextLevel) {
    LoadScene();
    Frames(2);
    Start();
    Korvel::EventManager::GameType.Invoke(false);
    bool rivalReborn = false;
    // Due one second from now, so it is still pending when the reload happens.
    Korvel::CommonKorvel::Invoke(1.0f, [&rivalReborn] { rivalReborn = true; });
    // A Ref turns false once its object is destroyed. That tells a reload from the in-place
    // rebuild, where the same check on the old manager stays true.
    const engine::Ref<GameManager> before(manager);
    journal.clear();
    Korvel::EventManager::GameNext.Invoke();
    Frames(1);
    EXPECT_FALSE(before);
    EXPECT_EQ(engine::TweenService::Get().ActiveCount(), 0u);
    EXPECT_EQ(journal.front(), "level Arena B");
    // The reload brings back the declared scene variable: the next match can run.
    EXPECT_TRUE(manager->GameType());
    // Three seconds is well past the one-second delay, so a call that had survived the reload
    // would have fired by now.
    engine::World::Get().Simulate(3.0f);
    EXPECT_FALSE(rivalReborn);
    // Only the new scene's listeners run: one log line per raise.
    log.Clear();
    Start();
    Korvel::EventManager::GameType.Invoke(false);
    // One raise comes from Start and one from the Invoke above. A listener left over from the old
    // scene would push the count higher.
    EXPECT_EQ(GameTypeLines(log), 2);
    EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 2);
}

TEST_F(MatchTest, GameNextRequestedInsideAFrameReloadsAtTheEndOfThatFrame) {
    LoadScene();
    Frames(2);
    const engine::Ref<GameManager> before(manager);
    // Raises GameNext in the middle of the frame's updates, while the scene that is to be replaced
    // is still running.
    struct NextOnUpdate : engine::Component {
        void Update() override {
            Korvel::EventManager::GameNext.Invoke();
            // One request is enough; the component must not ask again on a later frame.
            engine::Destroy(*this);
        }
    };
    engine::World::Get().CreateObject("Next button").AddComponent<NextOnUpdate>();
    Frames(1);
    // A single frame has run, so the old manager's death and the new instance both belong to the
    // frame that made the request.
    EXPECT_FALSE(before);
    EXPECT_NE(GameManager::instance.Get(), nullptr);
}

TEST_F(MatchTest, WithoutReloadSceneGameNextReplacesTheLevelInPlaceAndEmptiesTheRoster) {
    reloadScene = false;
    LoadScene();
    Frames(2);
    Start();
    Korvel::EventManager::GameType.Invoke(false);
    const engine::Ref<GameManager> before(manager);
    // A null entry is enough to make the roster non-empty whatever the match left in it, so
    // finding it empty later proves it was cleared.
    PlayerController::Players.push_back(nullptr);
    journal.clear();
    Korvel::EventManager::GameNext.Invoke();
    // Checked before any frame runs: the new level is built inside the Invoke itself. The child
    // count below waits for a frame, after which one level must remain under the map.
    EXPECT_EQ(journal, std::vector<std::string>{"level Arena B"});
    EXPECT_TRUE(PlayerController::Players.empty());
    Frames(1);
    EXPECT_TRUE(before);
    ASSERT_EQ(manager->map->childCount(), 1);
    EXPECT_EQ(manager->map->GetChild(0).name(), "Arena B(Clone)");
    // The guys stay.
    EXPECT_EQ(Guys().size(), 5u);
}

TEST_F(MatchTest, AListThatWipesThePreferencesAtEveryStartReplaysItsAuthoredLevel) {
    // Why the shipping scene turns deleteAll off: the stored progress never survives a reload.
    for (bool wipe : {false, true}) {
        SCOPED_TRACE(wipe);
        ResetGame();
        deleteAll = wipe;
        LoadScene();
        Frames(2);
        Start();
        Korvel::EventManager::GameType.Invoke(false);
        journal.clear();
        Korvel::EventManager::GameNext.Invoke();
        Frames(1);
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.front(), wipe ? "level Arena A" : "level Arena B");
        // Drops the level index this round may have stored, so neither the next round nor a later
        // test starts from it.
        engine::Prefs::DeleteAll();
    }
}

// Levels that bring their own controller and birth places, as the shipped arenas do; each
// level's places lie along x, a row further along z than the level before.
class InPlaceTest : public MatchTest {
  protected:
    // Call before LoadScene. Arenas({5, 3, 5}) makes Arena A with five places at z 0, Arena B with
    // three at z 10 and Arena C with five at z 20.
    void Arenas(const std::vector<int>& births) {
        reloadScene = false;
        // The scene brings no controller of its own, so LevelController::Instance() is the one on
        // the current level's root.
        sceneController = false;
        levels_.clear();
        for (size_t i = 0; i < births.size(); ++i)
            levels_.push_back(Arena(std::string("Arena ") + static_cast<char>('A' + i), births[i],
                                    10.0f * static_cast<float>(i)));
    }

    // The builder keeps `this`, so the template must not be instantiated once the fixture is gone.
    std::unique_ptr<engine::Template> Arena(const std::string& name, int births, float z) {
        return engine::Template::FromBuilder(
            name, [this, name, births, z](engine::Transform* parent) -> engine::GameObject& {
                engine::World& w = engine::World::Get();
                engine::GameObject& root = w.CreateObject(name, parent);
                engine::GameObject& floor = w.CreateObject("Floor", &root.transform());
                // The box is half a unit high and centred at -0.25, which puts its top at y 0,
                // level with the birth places.
                floor.transform().localPosition(engine::Vector3(0, -0.25f, 0));
                floor.AddComponent<engine::BoxCollider>().size(engine::Vector3(60, 0.5f, 60));
                w.CreateObject("BornPlace", &root.transform());
                LevelController& level = root.AddComponent<LevelController>();
                level.setting = &setting;
                for (int i = 0; i < births; ++i) {
                    engine::GameObject& place =
                        w.CreateObject("Birth " + std::to_string(i), &root.transform());
                    // Places stand three units apart: seven of them run from x 0 to x 18, still
                    // over the floor, which reaches 30 each way.
                    place.transform().position(engine::Vector3(3.0f * static_cast<float>(i), 0, z));
                    level.bornPlaces.emplace_back(&place.transform());
                }
                root.AddComponent<LevelMark>();
                return root;
            });
    }

    // The roots of every stand-in, switched off or not, in spawn order.
    static std::vector<engine::Ref<engine::Transform>> AllGuys() {
        std::vector<engine::Ref<engine::Transform>> out;
        // The flag includes switched-off objects, so guys sitting a level out are found too. The
        // component sits one level below the root, hence the parent.
        for (StandInGuy* g : engine::World::Get().FindObjectsByType<StandInGuy>(true))
            out.emplace_back(g->transform().parent());
        return out;
    }
    // Counts since the journal was last cleared. Callers read it before clearing, so a total of 5
    // means only the first level spawned anyone.
    static int Spawns() {
        return static_cast<int>(std::count_if(journal.begin(), journal.end(), [](const auto& l) {
            return l.rfind("spawn ", 0) == 0;
        }));
    }
    // The match ends, and the result page's Next rebuilds the level.
    static void EndAndNext() {
        Korvel::EventManager::GameType.Invoke(false);
        Korvel::EventManager::GameNext.Invoke();
    }
};

TEST_F(InPlaceTest, TheRebuiltLevelsControllerPlacesTheGuysItFindsAsItWouldSpawnThem) {
    Arenas({5, 5});
    LoadScene();
    Frames(2);
    const std::vector<engine::Ref<engine::Transform>> guys = AllGuys();
    ASSERT_EQ(guys.size(), 5u);
    ASSERT_EQ(guys[0]->name(), "Player");
    Start();
    constexpr uint64_t kSeed = 41;
    engine::Random::InitState(kSeed);
    EndAndNext();
    // One more draw shows how far the generator has advanced. It equals the draw after the replay
    // below only if placing consumed the same sequence.
    const int32_t afterPlacing = engine::Random::Range(0, 1 << 30);

    // The spawn's draws: the player's place, its turn, then one turn per rival.
    engine::Random::InitState(kSeed);
    // Integer ranges exclude the upper bound, giving 0 to 4. The replay must keep this order,
    // since each draw depends on those before it.
    const int32_t playerPlace = engine::Random::Range(0, 5);
    std::vector<float> turns;
    for (int i = 0; i < 5; ++i) turns.push_back(engine::Random::Range(0.0f, 360.0f));
    EXPECT_EQ(engine::Random::Range(0, 1 << 30), afterPlacing);

    Frames(1);
    const LevelController& level = LevelController::Instance();
    ASSERT_EQ(level.gameObject().name(), "Arena B(Clone)");
    EXPECT_EQ(Spawns(), 5) << "nobody is spawned for the new level";
    EXPECT_EQ(AllGuys(), guys);
    EXPECT_EQ(level.player.Get(), guys[0].Get());
    // The player takes the drawn place and the rivals fill the rest in ascending order: a draw of
    // 2 gives 2, 0, 1, 3, 4.
    std::vector<int> places;
    for (int i = 0; i < 5; ++i)
        if (i != playerPlace) places.push_back(i);
    places.insert(places.begin(), playerPlace);
    for (size_t g = 0; g < guys.size(); ++g) {
        SCOPED_TRACE(g);
        ASSERT_TRUE(guys[g]);
        engine::Transform* place = level.bornPlaces[static_cast<size_t>(places[g])].Get();
        EXPECT_EQ(guys[g]->parent(), place);
        EXPECT_EQ(level.GetBornPlace(guys[g].Get()), place);
        EXPECT_EQ(guys[g]->localPosition(), engine::Vector3(0, 0, 0));
        engine::Transform& expected = engine::World::Get().CreateObject("turned").transform();
        expected.Rotate(engine::kUp, turns[g], engine::Space::Self);
        const engine::Quaternion a = guys[g]->localRotation(), b = expected.localRotation();
        // A quaternion and its negation are the same rotation, so the absolute dot product is
        // compared with 1 instead of the components.
        EXPECT_NEAR(std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f, 1e-5f);
    }
    // The next match starts as the first did: the new controller heard it.
    journal.clear();
    Start();
    EXPECT_TRUE(Journaled("timer shows True"));
}

struct NextLevelPlaces {
    const char* what;
    int births;       // of the second level; the first and the third have five
    const char* log;  // what the second level's controller says
};

// Lets googletest print a failing case by its name.
void PrintTo(const NextLevelPlaces& c, std::ostream* out) {
    *out << c.what;
}

class InPlaceCountTest : public InPlaceTest,
                         public ::testing::WithParamInterface<NextLevelPlaces> {};

TEST_P(InPlaceCountTest, TheGuysOfTheMatchGoOnWhateverTheNextLevelsBirthPlaces) {
    Arenas({5, GetParam().births, 5});
    LoadScene();
    Frames(2);
    const std::vector<engine::Ref<engine::Transform>> guys = AllGuys();
    ASSERT_EQ(guys.size(), 5u);
    Start();
    EndAndNext();
    Frames(1);
    const LevelController& second = LevelController::Instance();
    // Three places seat three of the five guys; seven still seat five. Guys are seated in spawn
    // order, so the player, at index 0, is among the seated in every case.
    const size_t placed = std::min<size_t>(5, static_cast<size_t>(GetParam().births));
    std::set<engine::Transform*> places;
    for (size_t g = 0; g < guys.size(); ++g) {
        SCOPED_TRACE(g);
        ASSERT_TRUE(guys[g]);
        if (g < placed) {
            EXPECT_TRUE(guys[g]->gameObject().activeSelf());
            ASSERT_NE(second.GetBornPlace(guys[g].Get()), nullptr);
            EXPECT_EQ(guys[g]->parent(), second.GetBornPlace(guys[g].Get()));
            places.insert(guys[g]->parent());
        } else {
            // Sits this level out, kept by it for the next.
            EXPECT_FALSE(guys[g]->gameObject().activeSelf());
            EXPECT_EQ(guys[g]->parent(), &second.transform());
            EXPECT_EQ(second.GetBornPlace(guys[g].Get()), nullptr);
        }
    }
    // The set drops duplicates, so a matching size means no two guys share a place.
    EXPECT_EQ(places.size(), placed);
    EXPECT_EQ(second.player.Get(), guys[0].Get());
    bool said = false;
    for (const engine::LogEntry& e : log.entries())
        said = said || e.text.find(GetParam().log) != std::string::npos;
    // With five places for five guys the controller must stay silent; otherwise its message must
    // contain the case's text.
    EXPECT_EQ(said, GetParam().births != 5) << GetParam().log;

    Start();
    EndAndNext();
    Frames(1);
    const LevelController& third = LevelController::Instance();
    ASSERT_EQ(third.gameObject().name(), "Arena C(Clone)");
    places.clear();
    // Guys who sat out the second level must be switched on again here, each at a place of its
    // own, with no new spawns over all three levels.
    for (const engine::Ref<engine::Transform>& guy : guys) {
        ASSERT_TRUE(guy);
        EXPECT_TRUE(guy->gameObject().activeSelf());
        EXPECT_EQ(guy->parent(), third.GetBornPlace(guy.Get()));
        places.insert(guy->parent());
    }
    EXPECT_EQ(places.size(), 5u);
    EXPECT_EQ(Spawns(), 5);
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, InPlaceCountTest,
    ::testing::Values(NextLevelPlaces{"AsMany", 5, "birth places for the"},
                      NextLevelPlaces{"Fewer", 3, "5 guys of the match: 2 sit this level out"},
                      NextLevelPlaces{"More", 7,
                                      "5 guys of the match: the spare places stay empty"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace match_test
