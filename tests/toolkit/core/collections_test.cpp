// Random picks, shuffles, membership, queue rotation and child collection.

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <numeric>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "toolkit/core/korvel_extensions_collections.h"

namespace Korvel {
namespace {

namespace KE = KorvelExtensions;

// Pins down what the KE helpers promise, from which element a draw may give to what happens on
// empty input. Before each test the fixture resets the engine and seeds the shared random source
// with the same number, so a test sees the same draws on every run. Seen turns many draws into the
// set of distinct results, and Ten supplies the ordered numbers that the shuffle tests permute.
// Tests that need to predict a draw reseed the source first and then repeat or replay it.
class Collections : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        engine::Random::InitState(1234);
    }
    // What many draws produce.
    template <class F>
    static auto Seen(F&& draw, int times = 300) {
        // Comparing this set with the expected one checks two things at once: that no expected
        // value is missing and that nothing else was drawn. With four equal choices, 300 draws
        // miss one with a chance of about 4 * 0.75^300.
        std::set<decltype(draw())> seen;
        for (int i = 0; i < times; ++i) seen.insert(draw());
        return seen;
    }
};

TEST_F(Collections, RandOfOneElementIsThatElement) {
    const std::vector<std::string> one{"only"};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(KE::Rand(one), "only");
}

TEST_F(Collections, RandReachesEveryElementFromStart) {
    const std::vector<char> three{'a', 'b', 'c'};
    EXPECT_EQ(Seen([&] { return KE::Rand(three); }), (std::set<char>{'a', 'b', 'c'}));
    // The second argument is the first index that may be drawn, so 1 leaves out 'a'.
    EXPECT_EQ(Seen([&] { return KE::Rand(three, 1); }), (std::set<char>{'b', 'c'}));
    int array[] = {7, 8, 9};
    EXPECT_EQ(Seen([&] { return KE::Rand(array); }), (std::set<int>{7, 8, 9}));
}

TEST_F(Collections, RandWithNoElementToGiveThrows) {
    const std::vector<int> three{1, 2, 3}, none;
    EXPECT_THROW(KE::Rand(none), std::out_of_range);
    // A start equal to the size already leaves nothing to draw, just as 10 does.
    EXPECT_THROW(KE::Rand(three, 3), std::out_of_range);
    EXPECT_THROW(KE::Rand(three, 10), std::out_of_range);
    EXPECT_EQ(three, (std::vector<int>{1, 2, 3}));
}

TEST_F(Collections, RandToEndByDefaultIsTheFirstElement) {
    const std::vector<int> four{4, 5, 6, 7};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(KE::RandToEnd(four), 4);
    // The second argument counts elements from the front. 100 is more than the four there are and
    // is cut down to all of them, while 2 leaves indices 0 and 1.
    EXPECT_EQ(Seen([&] { return KE::RandToEnd(four, 100); }), (std::set<int>{4, 5, 6, 7}));
    EXPECT_EQ(Seen([&] { return KE::RandToEnd(four, 2); }), (std::set<int>{4, 5}));
    EXPECT_THROW(KE::RandToEnd(std::vector<int>{}), std::out_of_range);
}

TEST_F(Collections, RandOfAVector2SpansBothWaysRound) {
    for (int i = 0; i < 300; ++i) {
        // x is larger than y here, so the bounds have to work in either order.
        const float v = KE::Rand(engine::Vector2{5, 2});
        EXPECT_GE(v, 2.0f);
        EXPECT_LE(v, 5.0f);
    }
    engine::Random::InitState(5);
    const float first = KE::Rand(engine::Vector2{5, 2});
    // Reseeding makes the second call consume the same draw as the first, which is why the floats
    // can be compared exactly.
    engine::Random::InitState(5);
    EXPECT_EQ(KE::RandomBetween(engine::Vector2{5, 2}), first);
}

std::vector<int> Ten() {
    std::vector<int> v(10);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

TEST_F(Collections, ASeededShuffleRepeatsItsPermutation) {
    std::vector<int> a = Ten(), b = Ten();
    KE::Shuffle(std::span(a));
    // Spells out the values that the call above leaves to its defaults, so both must give one
    // permutation.
    KE::Shuffle(std::span(b), 1987, false);
    EXPECT_EQ(a, b);
    // Without this, a shuffle that moved nothing would pass the equality above.
    EXPECT_NE(a, Ten());
    std::vector<int> other = Ten();
    KE::Shuffle(std::span(other), 7);
    EXPECT_NE(other, a);
}

TEST_F(Collections, AMixedShuffleDiffersFromCallToCall) {
    std::vector<int> a = Ten(), b = Ten();
    // Same seed and same starting order as the next call, so only the last argument can make the
    // two results differ.
    KE::Shuffle(std::span(a), 1987, true);
    KE::Shuffle(std::span(b), 1987, true);
    EXPECT_NE(a, b);  // equal once in 10! pairs
}

TEST_F(Collections, TheListFormReturnsACopyAndLeavesItsInput) {
    const std::vector<int> list = Ten();
    const std::vector<int> shuffled = KE::Shuffle(list);
    EXPECT_EQ(list, Ten());
    std::vector<int> inPlace = Ten();
    const std::span<int> same = KE::Shuffle(std::span(inPlace));
    // Equal data pointers show that the returned span views the caller's own storage.
    EXPECT_EQ(same.data(), inPlace.data());
    EXPECT_EQ(shuffled, inPlace);

    // Into a caller's vector, whatever it held before: the same permutation again.
    std::vector<int> into{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    // The target starts with twelve elements against the list's ten, so a match also proves that
    // the two surplus ones are gone.
    KE::Shuffle(list, into);
    EXPECT_EQ(into, shuffled);
    EXPECT_EQ(list, Ten());
}

TEST_F(Collections, EveryArrayFormShufflesInPlaceAlike) {
    std::vector<int> expected = Ten();
    KE::Shuffle(std::span(expected), 42);
    std::array<int, 10> array{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Comparing addresses shows that the array comes back by reference and not as a copy.
    EXPECT_EQ(&KE::Shuffle(array, 42), &array);
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), expected);
    int builtin[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    KE::Shuffle(builtin, 42);
    EXPECT_EQ(std::vector<int>(std::begin(builtin), std::end(builtin)), expected);
}

TEST_F(Collections, ShortArraysAreLeftAlone) {
    std::vector<int> one{3}, none;
    KE::Shuffle(std::span(one));
    KE::Shuffle(std::span(none), 1, true);
    EXPECT_EQ(one, std::vector<int>{3});
    EXPECT_TRUE(none.empty());
}

TEST_F(Collections, RandWithOutKeepsOrderAndRepeats) {
    const std::vector<char> seq{'a', 'b', 'a', 'c'};
    // Every 'a' is dropped, not just the first.
    EXPECT_EQ(KE::RandWithOut(seq, {'a'}), (std::vector<char>{'b', 'c'}));
    EXPECT_EQ(KE::RandWithOut(seq, {}), seq);
    const std::deque<char> queue(seq.begin(), seq.end());
    // A deque goes in but a vector comes out, and the repeated 'a' survives.
    EXPECT_EQ(KE::RandWithOut(queue, {'b', 'c'}), (std::vector<char>{'a', 'a'}));
}

TEST_F(Collections, InsideAndOutside) {
    const std::vector<int> list{1, 2, 3};
    EXPECT_TRUE(KE::Inside(2, list));
    EXPECT_FALSE(KE::Inside(5, list));
    EXPECT_TRUE(KE::Outside(5, list));
    EXPECT_FALSE(KE::Outside(1, std::deque<int>{1}));
    EXPECT_TRUE(KE::Inside(std::string("b"), {std::string("a"), std::string("b")}));
}

TEST_F(Collections, ListToQueueKeepsListOrder) {
    const std::vector<int> list{1, 2, 3};
    EXPECT_EQ(KE::ListToQueue(list), (std::deque<int>{1, 2, 3}));
    const std::vector<int>* missing = nullptr;
    // A null list gives an empty queue, the same as an empty list does.
    EXPECT_TRUE(KE::ListToQueue(missing).empty());
    EXPECT_TRUE(KE::ListToQueue(std::vector<int>{}).empty());
}

TEST_F(Collections, GetToLastIsARoundRobinStep) {
    std::deque<int> q{1, 2, 3};
    EXPECT_EQ(KE::GetToLast(q), 1);
    EXPECT_EQ(q, (std::deque<int>{2, 3, 1}));
    // LastOne makes the same step as GetToLast: from {2, 3, 1} it returns 2 and moves it to the
    // back.
    EXPECT_EQ(KE::LastOne(q), 2);
    EXPECT_EQ(q, (std::deque<int>{3, 1, 2}));
    std::deque<int> empty;
    EXPECT_THROW(KE::GetToLast(empty), std::out_of_range);
}

TEST_F(Collections, GetOutLastRemovesTheFirstEqualElement) {
    std::vector<std::string> list{"x", "y", "x"};
    EXPECT_EQ(KE::GetOutLast(list), "x");
    // One of the two equal strings goes and the order tells which: removing the last "x" would
    // have left {"x", "y"}.
    EXPECT_EQ(list, (std::vector<std::string>{"y", "x"}));
    std::vector<std::string> empty;
    EXPECT_THROW(KE::GetOutLast(empty), std::out_of_range);
}

struct Tag : engine::Component {};

TEST_F(Collections, AllChildrenWalksDirectChildrenByTheirOwnFlag) {
    engine::World& world = engine::World::Get();
    engine::Transform& parent = world.CreateObject("parent").transform();
    Tag& on = world.CreateObject("on", &parent).AddComponent<Tag>();
    world.CreateObject("bare", &parent);
    engine::GameObject& off = world.CreateObject("off", &parent);
    Tag& offTag = off.AddComponent<Tag>();
    off.SetActive(false);
    world.CreateObject("grandchild", &on.transform()).AddComponent<Tag>();

    // Each direct child gets one slot, in creation order. "bare" has no Tag and holds its place as
    // a null pointer, so callers must check entries; the grandchild is absent.
    EXPECT_EQ(KE::AllChildren<Tag>(parent), (std::vector<Tag*>{&on, nullptr, &offTag}));
    EXPECT_EQ(KE::AllChildren<Tag>(parent, true), (std::vector<Tag*>{&on, nullptr}));
    // Only the child's own flag counts, not its parent's.
    parent.gameObject().SetActive(false);
    EXPECT_EQ(KE::AllChildren<Tag>(parent, true), (std::vector<Tag*>{&on, nullptr}));
    // Every child has a Transform, so the count is simply the active children, "on" and "bare".
    EXPECT_EQ(KE::AllChildren<engine::Transform>(parent, true).size(), 2u);
}

TEST_F(Collections, RandomRotateYTurnsAboutTheObjectsOwnUp) {
    engine::Transform& t = engine::World::Get().CreateObject("t").transform();
    // Tilted first so that the object's own up differs from the world's; untilted, a turn about
    // either would look the same.
    const engine::Quaternion tilted = engine::AngleAxis(90, engine::kRight);
    t.localRotation(tilted);
    engine::Random::InitState(77);
    KE::RandomRotateY(t);
    engine::Prng replay(77);
    const float angle = replay.Range(0.0f, 360.0f);
    // Multiplying on the right applies the turn in the tilted frame. The swapped order would turn
    // about the world's up.
    const engine::Quaternion expected = tilted * engine::AngleAxis(angle, engine::kUp);
    // A quaternion and its negative are the same rotation, so the dot product may be near 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(t.localRotation(), expected)), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace Korvel
