// The nickname table: the 425 entries as stored, one cycle handing out every position
// once, the same seeded permutation at the start of every cycle, exactly one draw from the
// shared random source per call, and a cycle that outlives a scene.
//
// The table and its cycle are process-wide, so each test first runs out whatever cycle an
// earlier test left, rather than assume where it stands.

#include "toolkit/scoring/user_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/random.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "toolkit/core/korvel_extensions_collections.h"

namespace {

using Database::UserNames;

// Ends because every draw takes one entry off nameList. The emptiness check has to come before the
// draw: a call on an empty list would begin a new cycle instead of finishing the old one.
void RunOutTheCycle() {
    while (!UserNames::nameList.empty()) UserNames::GetRandomName();
}

// Copies the order as it stands now, so a later shuffle of the table leaves the snapshot alone.
std::vector<std::string_view> Names() {
    return {UserNames::names.begin(), UserNames::names.end()};
}

// Where the cycle's shuffle takes each entry from: new[i] = old[from[i]].
std::vector<int> CyclePermutation() {
    // Shuffling the indices 0 to 424 with the cycle's seed records the moves themselves: if
    // from[0] ends up as 7, the entry at index 7 moves to the front.
    std::vector<int> from(UserNames::kCount);
    std::iota(from.begin(), from.end(), 0);
    Korvel::KorvelExtensions::Shuffle(std::span(from), 1987, false);
    return from;
}

// The keys only view the caller's characters, so the counted names must outlive the map.
std::map<std::string_view, int> Counts(const auto& names) {
    std::map<std::string_view, int> counts;
    for (std::string_view n : names) ++counts[n];
    return counts;
}

class Nicknames : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        RunOutTheCycle();
    }
    void TearDown() override { engine::ResetEngine(); }
};

TEST_F(Nicknames, TheTableHoldsItsEntriesAsStored) {
    const auto& stored = UserNames::storedNames;
    ASSERT_EQ(stored.size(), 425u);
    struct At {
        int position;  // from 1
        std::string_view name;
    };
    // Positions count from 1, so 425 reads index 424. The pairs 11 and 269, 12 and 324, and 36 and
    // 363 pin both places of each repeated name.
    for (const At& at :
         {At{1, "Aspect"}, At{8, "O'Doyle"}, At{11, "Cannon"}, At{12, "Ranger"},
          At{36, "Skull Crusher"}, At{76, "Sick Rebellious Names"}, At{102, "Bazooka Har-de-har"},
          At{269, "Cannon"}, At{324, "Ranger"}, At{363, "Skull Crusher"}, At{425, "Xenon"}})
        EXPECT_EQ(stored[static_cast<size_t>(at.position - 1)], at.name) << at.position;

    std::vector<std::string_view> twice;
    for (const auto& [name, count] : Counts(stored))
        if (count > 1) twice.push_back(name);
    // The map iterates in key order, so the expected names are alphabetical, not in table order.
    EXPECT_EQ(twice, (std::vector<std::string_view>{"Cannon", "Ranger", "Skull Crusher"}));

    // Every character of every entry, in order.
    uint64_t hash = 0xcbf29ce484222325ull;
    // The newline closes each entry, so a letter moved across a boundary changes the hash: "ab",
    // "c" and "a", "bc" feed different bytes.
    for (std::string_view name : stored)
        for (char c : std::string(name) + "\n") {
            // Without the cast, a byte above 127 could be negative where char is signed and would
            // flip the upper bits as well.
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ull;
        }
    EXPECT_EQ(hash, 0x19d6004314396d87ull);
}

TEST_F(Nicknames, OneCycleHandsOutEveryPositionOnceThenANewOneStarts) {
    std::vector<std::string> given;
    for (size_t i = 0; i < UserNames::kCount; ++i) given.push_back(UserNames::GetRandomName());

    std::vector<std::string_view> views(given.begin(), given.end());
    // Compares how often each name came up, not the order, since the draws are random and three
    // names occur twice.
    EXPECT_EQ(Counts(views), Counts(UserNames::storedNames));
    EXPECT_EQ(Counts(views)["Cannon"], 2);
    EXPECT_TRUE(UserNames::nameList.empty());

    // The draw on the empty list refills it with all 425 entries and takes one, leaving 424.
    UserNames::GetRandomName();
    EXPECT_EQ(UserNames::nameList.size(), UserNames::kCount - 1);
}

TEST_F(Nicknames, EveryCycleAppliesTheSamePermutationToTheOrderTheLastOneLeft) {
    const std::vector<int> from = CyclePermutation();
    // The second pass shows that the shuffles build on each other: were the table put back to its
    // stored order first, that pass would fail.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        const std::vector<std::string_view> before = Names();
        UserNames::GetRandomName();
        const std::vector<std::string_view> after = Names();
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_EQ(after[i], before[static_cast<size_t>(from[i])]) << i;
        // Within the cycle the table keeps still.
        UserNames::GetRandomName();
        EXPECT_EQ(Names(), after);
        // The list must be empty again, or the next pass's first draw would not shuffle.
        RunOutTheCycle();
    }
}

TEST_F(Nicknames, EachCallDrawsOneIndexFromTheSharedSourceAndNothingMore) {
    struct Draw {
        const char* name;
        bool startsCycle;
    };
    for (const Draw& d : {Draw{"first of a cycle", true}, Draw{"within a cycle", false}}) {
        SCOPED_TRACE(d.name);
        if (d.startsCycle) RunOutTheCycle();
        // Builds the list the call should draw from: empty at a cycle's start and then filled in
        // shuffled order with 425 entries, or the 424 that the first case left.
        std::vector<std::string_view> pool(UserNames::nameList.begin(), UserNames::nameList.end());
        if (d.startsCycle) {
            const std::vector<int> from = CyclePermutation();
            for (size_t i = 0; i < UserNames::kCount; ++i)
                pool.push_back(UserNames::names[static_cast<size_t>(from[i])]);
        }
        // Seeding twice with the same value replays the stream: this run predicts the index and
        // the value after it, the second lets GetRandomName take the index.
        engine::Random::InitState(2024);
        const int32_t index = engine::Random::Range(0, static_cast<int32_t>(pool.size()));
        const int32_t next = engine::Random::Range(0, 1000);

        engine::Random::InitState(2024);
        const std::string name = UserNames::GetRandomName();

        EXPECT_EQ(name, pool[static_cast<size_t>(index)]);
        pool.erase(pool.begin() + index);
        // The rest must keep its order: taking the first of a, b, c leaves b, c, not c, b.
        EXPECT_EQ(UserNames::nameList, pool);
        // A further draw inside the call, by the shuffle for instance, would shift the stream and
        // change this value.
        EXPECT_EQ(engine::Random::Range(0, 1000), next);
    }
}

TEST_F(Nicknames, TheCycleCarriesOnAcrossASceneReload) {
    engine::World& world = engine::World::Get();
    world.SetBuildScene(0, "Arena",
                        [](engine::Scene&) { engine::World::Get().CreateObject("GameManager"); });
    world.LoadSceneNow(0);
    UserNames::GetRandomName();
    UserNames::GetRandomName();
    const std::vector<std::string_view> order = Names();
    // Two draws into a fresh cycle leave 423, so the draw after the reload must leave 422; a
    // restarted cycle would leave 424.
    const size_t left = UserNames::nameList.size();

    world.LoadSceneNow(0);
    UserNames::GetRandomName();

    EXPECT_EQ(UserNames::nameList.size(), left - 1);
    EXPECT_EQ(Names(), order);
}

}  // namespace
