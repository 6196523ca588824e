// The level list across runs: what creation makes of the stored progress (the clearance,
// the removals and the reshuffle), where LevelUp goes at the end of the list and what it
// stores, and the wiping of every preference by deleteAll.

#include <gtest/gtest.h>

#include <optional>

#include "engine/render/screen.h"
#include "level_fixture.h"

namespace Korvel::levels_test {
namespace {

using engine::Prefs;

// -------------------------------------------------------------------- creation

struct CreationCase {
    const char* name;
    std::optional<int> storedIndex;      // "levelIndex", absent when empty
    std::optional<int> storedClearance;  // "Clearance"
    bool remixLevel;
    std::vector<int32_t> out;           // OutLevelWhenClearance
    const char* expectedBeforeShuffle;  // the list as removals leave it
    int expectedSeed;                   // 0: not reshuffled
    int expectedIndex;
    bool expectedClearance;
    friend void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.name; }
};

// The list is "ABCDEFGH" in the editor.
const CreationCase kCreation[] = {
    {"first run", {}, {}, true, {0, 1}, "ABCDEFGH", 0, 0, false},
    {"negative stored index", -5, {}, true, {}, "ABCDEFGH", 0, 0, false},
    {"stored index 0", 0, {}, true, {}, "ABCDEFGH", 0, 0, false},
    {"stored index 3", 3, {}, true, {}, "ABCDEFGH", 0, 3, false},
    {"not cleared keeps the editor order", 2, 0, true, {0, 1}, "ABCDEFGH", 0, 2, false},
    {"negative clearance is not cleared", 2, -1, true, {0, 1}, "ABCDEFGH", 0, 2, false},
    {"cleared: removals one after another, seed 11", 2, 1, true, {0, 1}, "BDEFGH", 11, 2, true},
    {"any clearance above 0 counts", 2, 5, true, {0, 1}, "BDEFGH", 11, 2, true},
    {"cleared without removals", 4, 1, true, {}, "ABCDEFGH", 11, 4, true},
    {"cleared, no remix: removed, editor order", 1, 1, false, {0, 1}, "BDEFGH", 0, 1, true},
    {"removal from the end first", 0, 1, false, {7, 0}, "BCDEFG", 0, 0, true},
    {"a removal past the end removes nothing", 0, 1, false, {0, 9, 0}, "CDEFGH", 0, 0, true},
    {"a negative removal removes nothing", 0, 1, false, {-1, 2}, "ABDEFGH", 0, 0, true},
    {"stored index past the end plays the last level", 11, {}, true, {}, "ABCDEFGH", 0, 7, false},
    {"stored index past the shortened list", 7, 1, false, {0, 1}, "BDEFGH", 0, 5, true},
};

class Creation : public LevelTest, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(Creation, RestoresTheProgressAndSettlesTheList) {
    const CreationCase& c = GetParam();
    if (c.storedIndex) Prefs::SetInt("levelIndex", *c.storedIndex);
    if (c.storedClearance) Prefs::SetInt("Clearance", *c.storedClearance);

    LevelControllerPuzzle& controller = MakeController([&](LevelControllerPuzzle& l) {
        l.levelList = Lettered(8);
        l.remixLevel = c.remixLevel;
        l.OutLevelWhenClearance = c.out;
    });

    EXPECT_EQ(Names(controller.levelList), Expected(c.expectedBeforeShuffle, c.expectedSeed));
    EXPECT_EQ(controller.levelIndex, c.expectedIndex);
    EXPECT_EQ(controller.Clearance, c.expectedClearance);
    EXPECT_EQ(LevelControllerPuzzle::instance.Get(), &controller);
    // Creation reads; only LevelUp writes.
    EXPECT_EQ(Prefs::HasKey("levelIndex"), c.storedIndex.has_value());
    EXPECT_EQ(Prefs::HasKey("Clearance"), c.storedClearance.has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, Creation, ::testing::ValuesIn(kCreation),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(LevelTest, TheTwoClearanceSeedsGiveDifferentOrders) {
    // The tables rely on this: otherwise a row could pass with the wrong seed.
    EXPECT_NE(Expected("ABCDEFGH", 10), Expected("ABCDEFGH", 11));
    EXPECT_NE(Expected("ABCDEFGH", 10), Letters("ABCDEFGH"));
    EXPECT_NE(Expected("BDEFGH", 10), Expected("BDEFGH", 11));
    EXPECT_NE(Expected("BDEFGH", 11), Letters("BDEFGH"));
}

TEST_F(LevelTest, OutOfListPositionsAreReportedByPositionAndLength) {
    Prefs::SetInt("Clearance", 1);
    Prefs::SetInt("levelIndex", 9);
    MakeController([](LevelControllerPuzzle& l) {
        l.levelList = Lettered(4);
        l.remixLevel = false;
        l.OutLevelWhenClearance = {6};
    });
    EXPECT_TRUE(
        log.Contains("OutLevelWhenClearance position 6 is outside the level list (4 levels): "
                     "nothing removed for it"));
    EXPECT_TRUE(log.Contains(
        "Level index 9 is outside the level list (4 levels) at start-up: playing position 3"));
}

TEST_F(LevelTest, CreationLogsTheResolutionAndCanAskForThePlatformFrameRate) {
    const engine::Resolution before = engine::Screen::currentResolution();
    const int32_t rate = engine::Screen::targetFrameRate();
    engine::Screen::currentResolution({1920, 1080, 120});

    MakeController([](LevelControllerPuzzle& l) { l.levelList = Lettered(2); });
    EXPECT_TRUE(log.Contains("1920 x 1080 @ 120Hz"));
    EXPECT_EQ(engine::Screen::targetFrameRate(), rate) << "fullFps is off";

    MakeController([](LevelControllerPuzzle& l) { l.fullFps = true; });
    EXPECT_EQ(engine::Screen::targetFrameRate(), engine::Screen::kPlatformDefaultFrameRate);

    engine::Screen::currentResolution(before);
    engine::Screen::targetFrameRate(rate);
}

TEST_F(LevelTest, TheDefaultsAreTheAuthoredOnes) {
    const LevelControllerPuzzle fresh;
    EXPECT_FALSE(fresh.debugOpen);
    EXPECT_TRUE(fresh.deleteAll);
    EXPECT_TRUE(fresh.loopLevel);
    EXPECT_TRUE(fresh.passLevelOne);
    EXPECT_TRUE(fresh.remixLevel);
    EXPECT_FALSE(fresh.Clearance);
    EXPECT_TRUE(fresh.OutLevelWhenClearance.empty());
    EXPECT_FALSE(fresh.fullFps);
    EXPECT_FALSE(fresh.gameCtrl.WasSet());
    EXPECT_EQ(fresh.levelIndex, 0);
    EXPECT_TRUE(fresh.levelList.empty());
    engine::Prng rand(1319);
    engine::Prng copy = fresh.Rand;
    EXPECT_EQ(copy.NextU32(), rand.NextU32());

    const LevelItemPuzzle item;
    EXPECT_EQ(item.levelname, "");
    EXPECT_EQ(item.levelPrefab, nullptr);
    EXPECT_EQ(item.seed, 0);
}

// -------------------------------------------------------------------- deleteAll

TEST_F(LevelTest, DeleteAllWipesEveryStoredPreferenceAndKeepsTheAuthoredIndex) {
    Prefs::SetInt("levelIndex", 3);
    Prefs::SetInt("Clearance", 1);
    Prefs::SetInt("BestScore", 42);
    Prefs::SetInt("cameraOnlyPlayer", 1);

    LevelControllerPuzzle& c = MakeController([](LevelControllerPuzzle& l) {
        l.deleteAll = true;
        l.levelIndex = 2;
        l.levelList = Lettered(6);
        l.OutLevelWhenClearance = {0};
    });

    EXPECT_EQ(c.levelIndex, 2);
    EXPECT_FALSE(c.Clearance);
    EXPECT_EQ(Names(c.levelList), Letters("ABCDEF"));
    for (const char* key : {"levelIndex", "Clearance", "BestScore", "cameraOnlyPlayer"})
        EXPECT_FALSE(Prefs::HasKey(key)) << key;
    NewRun();
    EXPECT_FALSE(Prefs::HasKey("BestScore")) << "the file itself was wiped";
}

TEST_F(LevelTest, WithoutDeleteAllEveryPreferenceStays) {
    Prefs::SetInt("levelIndex", 3);
    Prefs::SetInt("BestScore", 42);
    LevelControllerPuzzle& c = MakeController([](LevelControllerPuzzle& l) {
        l.levelIndex = 1;
        l.levelList = Lettered(6);
    });
    EXPECT_EQ(c.levelIndex, 3);
    EXPECT_EQ(Prefs::GetInt("BestScore"), 42);
}

TEST_F(LevelTest, ADefaultControllerWipesThePreferencesAtCreation) {
    Prefs::SetInt("BestScore", 42);
    auto& c = World().CreateObject("LevelControllerPuzzle").AddComponent<LevelControllerPuzzle>();
    EXPECT_TRUE(c.deleteAll);
    EXPECT_FALSE(Prefs::HasKey("BestScore"));
}

// -------------------------------------------------------------------- LevelUp

struct LevelUpCase {
    const char* name;
    int levels;
    bool loopLevel, passLevelOne, remixLevel;
    std::vector<int32_t> out;
    int from;
    int expectedIndex;
    bool cleared;                       // ran past the end: "Clearance" = 1 stored
    const char* expectedBeforeShuffle;  // the list afterwards, before any reshuffle
    int expectedSeed;
    friend void PrintTo(const LevelUpCase& c, std::ostream* os) { *os << c.name; }
};

const LevelUpCase kLevelUp[] = {
    {"in the middle", 10, true, true, true, {0, 1}, 3, 4, false, "ABCDEFGHIJ", 0},
    {"onto the last level", 10, true, true, true, {}, 8, 9, false, "ABCDEFGHIJ", 0},
    {"loop, pass level one", 10, true, true, false, {}, 9, 1, true, "ABCDEFGHIJ", 0},
    {"loop from level one", 10, true, false, false, {}, 9, 0, true, "ABCDEFGHIJ", 0},
    {"no loop stays on the last", 10, false, true, false, {}, 9, 9, true, "ABCDEFGHIJ", 0},
    {"no loop either way", 10, false, false, false, {}, 9, 9, true, "ABCDEFGHIJ", 0},
    {"first clearance removes and uses seed 10",
     10,
     true,
     true,
     true,
     {0, 1},
     9,
     1,
     true,
     "BDEFGHIJ",
     10},
    {"no loop: the last of the shortened list",
     10,
     false,
     true,
     true,
     {0, 1},
     9,
     7,
     true,
     "BDEFGHIJ",
     10},
    {"no remix: neither removed nor reshuffled",
     10,
     true,
     true,
     false,
     {0, 1},
     9,
     1,
     true,
     "ABCDEFGHIJ",
     0},
    {"one level left: starting over at 1 plays 0", 3, true, true, true, {0, 0}, 2, 0, true, "C", 0},
    {"a single level loops onto itself", 1, true, false, true, {}, 0, 0, true, "A", 0},
};

class LevelUp : public LevelTest, public ::testing::WithParamInterface<LevelUpCase> {};

TEST_P(LevelUp, MovesOnAndStoresTheProgress) {
    const LevelUpCase& c = GetParam();
    LevelControllerPuzzle& controller = MakeController([&](LevelControllerPuzzle& l) {
        l.levelList = Lettered(c.levels);
        l.loopLevel = c.loopLevel;
        l.passLevelOne = c.passLevelOne;
        l.remixLevel = c.remixLevel;
        l.OutLevelWhenClearance = c.out;
    });
    controller.levelIndex = c.from;

    EXPECT_EQ(controller.LevelUp(), c.expectedIndex);

    EXPECT_EQ(controller.levelIndex, c.expectedIndex);
    EXPECT_EQ(Prefs::GetInt("levelIndex", -99), c.expectedIndex);
    EXPECT_EQ(controller.Clearance, c.cleared);
    EXPECT_EQ(Prefs::GetInt("Clearance", -99), c.cleared ? 1 : -99);
    EXPECT_EQ(Names(controller.levelList), Expected(c.expectedBeforeShuffle, c.expectedSeed));
}

INSTANTIATE_TEST_SUITE_P(Table, LevelUp, ::testing::ValuesIn(kLevelUp),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(LevelTest, TenLevelsLoopingPastLevelOneGoTwoThreeOnAndBackToOne) {
    LevelControllerPuzzle& c = MakeController([](LevelControllerPuzzle& l) {
        l.levelList = Lettered(10);
        l.remixLevel = false;
    });
    std::vector<int> seen;
    for (int i = 0; i < 20; ++i) seen.push_back(c.LevelUp());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2}));
}

TEST_F(LevelTest, WithoutLoopingEveryLevelUpFromTheLastIsANewClearance) {
    LevelControllerPuzzle& c = MakeController([](LevelControllerPuzzle& l) {
        l.levelList = Lettered(5);
        l.loopLevel = false;
    });
    c.levelIndex = 4;
    std::vector<std::string> order = Letters("ABCDE");
    KorvelExtensions::Shuffle(std::span(order), 10, false);
    EXPECT_EQ(c.LevelUp(), 4);
    EXPECT_EQ(Names(c.levelList), order);
    for (int i = 0; i < 3; ++i) {
        Prefs::DeleteKey("Clearance");
        EXPECT_EQ(c.LevelUp(), 4);
        KorvelExtensions::Shuffle(std::span(order), 11, false);
        EXPECT_EQ(Names(c.levelList), order) << "reshuffled again with seed 11, time " << i;
        EXPECT_EQ(Prefs::GetInt("Clearance"), 1) << "stored again";
    }
}

TEST_F(LevelTest, ASecondClearanceInOneRunReshufflesTheShuffledListWithSeedEleven) {
    LevelControllerPuzzle& c = MakeController([](LevelControllerPuzzle& l) {
        l.levelList = Lettered(8);
        l.OutLevelWhenClearance = {0, 1};
        l.passLevelOne = false;
    });
    c.levelIndex = 7;
    c.LevelUp();
    std::vector<std::string> order = Expected("BDEFGH", 10);
    EXPECT_EQ(Names(c.levelList), order);
    c.levelIndex = 5;
    EXPECT_EQ(c.LevelUp(), 0);
    KorvelExtensions::Shuffle(std::span(order), 11, false);
    EXPECT_EQ(Names(c.levelList), order) << "nothing more removed";
}

TEST_F(LevelTest, TooFewLevelsToSkipTheFirstIsReported) {
    LevelControllerPuzzle& c =
        MakeController([](LevelControllerPuzzle& l) { l.levelList = Lettered(1); });
    c.LevelUp();
    EXPECT_TRUE(
        log.Contains("Level index 1 is outside the level list (1 level) when starting over: "
                     "playing position 0"));
}

TEST_F(LevelTest, AnEmptyListStaysAtPositionZero) {
    LevelControllerPuzzle& c =
        MakeController([](LevelControllerPuzzle& l) { l.loopLevel = false; });
    EXPECT_EQ(c.LevelUp(), 0);
    EXPECT_EQ(Prefs::GetInt("levelIndex", -99), 0);
    EXPECT_EQ(Prefs::GetInt("Clearance"), 1);
}

// -------------------------------------------------------------------- across runs

TEST_F(LevelTest, AStoredPositionIsWhereTheNextRunStarts) {
    auto author = [](LevelControllerPuzzle& l) {
        l.levelList = Lettered(6);
        l.remixLevel = false;
    };
    LevelControllerPuzzle& first = MakeController(author);
    first.LevelUp();
    first.LevelUp();
    NewRun();
    EXPECT_EQ(MakeController(author).levelIndex, 2);
}

TEST_F(LevelTest, WithoutRemixTheRemovalsWaitForTheNextRun) {
    auto author = [](LevelControllerPuzzle& l) {
        l.levelList = Lettered(6);
        l.remixLevel = false;
        l.OutLevelWhenClearance = {0, 1};
    };
    LevelControllerPuzzle& first = MakeController(author);
    first.levelIndex = 5;
    EXPECT_EQ(first.LevelUp(), 1);
    EXPECT_EQ(Names(first.levelList), Letters("ABCDEF")) << "neither removed nor reshuffled";

    NewRun();
    LevelControllerPuzzle& next = MakeController(author);
    EXPECT_TRUE(next.Clearance);
    EXPECT_EQ(Names(next.levelList), Letters("BDEF")) << "removed, not reshuffled";
    EXPECT_EQ(next.levelIndex, 1);
}

TEST_F(LevelTest, WithRemixTheRunOfTheClearanceAndTheRunsAfterItOrderTheListDifferently) {
    auto author = [](LevelControllerPuzzle& l) {
        l.levelList = Lettered(8);
        l.OutLevelWhenClearance = {0, 1};
    };
    LevelControllerPuzzle& first = MakeController(author);
    first.levelIndex = 7;
    first.LevelUp();
    const std::vector<std::string> clearanceRun = Names(first.levelList);
    EXPECT_EQ(clearanceRun, Expected("BDEFGH", 10));

    for (int run = 0; run < 2; ++run) {
        NewRun();
        LevelControllerPuzzle& later = MakeController(author);
        EXPECT_EQ(Names(later.levelList), Expected("BDEFGH", 11)) << "run " << run;
        EXPECT_EQ(later.levelIndex, 1);
        EXPECT_NE(Names(later.levelList), clearanceRun);
    }
}

}  // namespace
}  // namespace Korvel::levels_test
