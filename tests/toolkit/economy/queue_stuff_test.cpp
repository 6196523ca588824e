// QueueStuff: slots of a grid handed out rows first, then columns, then layers; and the
// slot an object remembers.

#include "toolkit/economy/queue_stuff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace Korvel {
namespace {

using engine::Vector3;

// Pins down how a QueueStuff grid hands out and takes back slots, and how a game object keeps the
// slot it was given. The constructor takes rows, columns and layers, while Push returns a slot as
// (row, layer, column), or this all -1 vector when it finds none. Push searches from a cursor that
// moves forward through the layers; Remove frees a slot without moving the cursor back, and Reset
// moves the cursor back without freeing anything. The last tests set, read and clear a slot on an
// object across the end of a frame.
const Vector3 kNone{-1, -1, -1};

// Failed pushes are kept as kNone, so asking for more slots than the grid has shows exactly where
// it ran out.
std::vector<Vector3> PushAll(QueueStuff& stack, int n) {
    std::vector<Vector3> out;
    for (int i = 0; i < n; ++i) out.push_back(stack.Push());
    return out;
}

// All 2 * 2 * 2 slots are taken, which leaves the cursor in the last layer, layer 1.
QueueStuff FullCube() {
    QueueStuff stack(2, 2, 2);
    PushAll(stack, 8);
    return stack;
}

TEST(QueueStuff, ACubeFillsRowsThenColumnsThenLayers) {
    QueueStuff stack(2, 2, 2);
    EXPECT_FALSE(stack.IsFull());
    // (row, layer, column)
    EXPECT_EQ(PushAll(stack, 8), std::vector<Vector3>({{0, 0, 0},
                                                       {1, 0, 0},
                                                       {0, 0, 1},
                                                       {1, 0, 1},
                                                       {0, 1, 0},
                                                       {1, 1, 0},
                                                       {0, 1, 1},
                                                       {1, 1, 1}}));
    EXPECT_TRUE(stack.IsFull());
    EXPECT_EQ(stack.Push(), kNone);
    EXPECT_EQ(stack.Push(), kNone);
}

TEST(QueueStuff, ALopsidedGridKeepsItsAxesApart) {
    // Three rows, two columns and one layer make six slots, so the seventh push fails. Unequal
    // sizes would expose a swapped axis that a cube hides.
    QueueStuff stack(3, 2, 1);
    EXPECT_EQ(PushAll(stack, 7),
              std::vector<Vector3>(
                  {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}, kNone}));
    QueueStuff tall(1, 1, 3);
    EXPECT_EQ(PushAll(tall, 4), std::vector<Vector3>({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, kNone}));
}

TEST(QueueStuff, ASlotFreedBehindTheCursorComesBackOnlyAfterAReset) {
    QueueStuff stack = FullCube();
    stack.Remove(Vector3(0, 0, 0));
    EXPECT_FALSE(stack.IsFull());
    // IsFull looks at the slots, while Push looks from the cursor on. A grid that is not full can
    // therefore still return kNone until Reset.
    EXPECT_EQ(stack.Push(), kNone);
    stack.Reset();
    EXPECT_EQ(stack.Push(), Vector3(0, 0, 0));
    EXPECT_TRUE(stack.IsFull());
}

TEST(QueueStuff, InTheLastLayerTheCursorWaitsAtItsStart) {
    QueueStuff stack = FullCube();
    // The failed push leaves the cursor in layer 1, so a slot freed there can be found without a
    // Reset.
    EXPECT_EQ(stack.Push(), kNone);
    stack.Remove(Vector3(1, 1, 1));
    EXPECT_EQ(stack.Push(), Vector3(1, 1, 1));
    // A slot of an earlier layer is not found that way.
    stack.Remove(Vector3(1, 0, 1));
    EXPECT_EQ(stack.Push(), kNone);
}

TEST(QueueStuff, BothRemovesFreeTheSameSlot) {
    // The vector form is (row, layer, column), the other (row, column, layer).
    QueueStuff a(3, 2, 2);
    QueueStuff b(3, 2, 2);
    PushAll(a, 12);
    PushAll(b, 12);
    // Truncates to row 2, layer 1, column 0, the slot that b frees as row 2, column 0, layer 1. If
    // the last two were mixed up, Push would return (2, 0, 1) instead.
    a.Remove(Vector3(2.9f, 1.2f, 0.5f));
    b.Remove(2, 0, 1);
    a.Reset();
    b.Reset();
    EXPECT_EQ(a.Push(), Vector3(2, 1, 0));
    EXPECT_EQ(b.Push(), Vector3(2, 1, 0));
}

TEST(QueueStuff, ASizeVectorIsTruncated) {
    QueueStuff stack(Vector3(2.9f, 1.2f, 1.7f));  // 2 rows, 1 column, 1 layer
    EXPECT_EQ(PushAll(stack, 3), std::vector<Vector3>({{0, 0, 0}, {1, 0, 0}, kNone}));
}

TEST(QueueStuff, AGridWithoutSlotsIsFullFromTheStart) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A zero, a negative and a fraction below 1 give an axis without slots. NaN and 1e20 do not
    // fit an int32_t, and converting them directly is undefined in C++, yet they must give an
    // empty grid too.
    for (const Vector3& size : {Vector3(0, 2, 2), Vector3(2, -1, 2), Vector3(2, 2, 0.5f),
                                Vector3(nan, 1, 1), Vector3(1e20f, 1, 1)}) {
        QueueStuff stack(size);
        EXPECT_EQ(stack.Push(), kNone);
        EXPECT_TRUE(stack.IsFull());
        stack.Reset();
        EXPECT_EQ(stack.Push(), kNone);
        EXPECT_THROW(stack.Remove(0, 0, 0), std::out_of_range);
    }
}

TEST(QueueStuff, AGridTooBigToHoldIsRefused) {
    // The product of the three sizes is near 2^93, beyond even 64 bits, so the size has to be
    // checked without a plain multiplication.
    EXPECT_THROW(
        QueueStuff(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                   std::numeric_limits<int32_t>::max()),
        std::length_error);
}

TEST(QueueStuff, RemovingOutsideTheGridIsAnError) {
    QueueStuff stack(2, 2, 2);
    // kNone is in the list because the result of a failed Push must not be accepted as a slot to
    // free.
    for (const Vector3& id : {Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 2),
                              Vector3(-1, 0, 0), kNone, Vector3(1e20f, 0, 0)})
        EXPECT_THROW(stack.Remove(id), std::out_of_range);
    // Nothing was pushed, so this also shows that freeing a slot that is already free is allowed.
    EXPECT_NO_THROW(stack.Remove(Vector3(-0.5f, 0, 0))) << "truncated towards zero: row 0";
}

TEST(QueueStuff, ResetMovesOnlyTheCursor) {
    QueueStuff stack(2, 1, 1);
    EXPECT_EQ(stack.Push(), Vector3(0, 0, 0));
    stack.Reset();
    EXPECT_EQ(stack.Push(), Vector3(1, 0, 0)) << "the taken slot is stepped over";
    EXPECT_TRUE(stack.IsFull());
}

class QueueStuffIdTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::ResetEngine(); }
    void TearDown() override { engine::ResetEngine(); }
    engine::World& world = engine::World::Get();
};

TEST_F(QueueStuffIdTest, AnObjectRemembersItsSlotUntilCleared) {
    engine::GameObject& crate = world.CreateObject("Crate");
    EXPECT_EQ(QueueStuffExtensions::GetQueueStuffId(crate), std::nullopt);

    QueueStuffExtensions::SetQueueStuffId(crate, {2, 0, 1});
    EXPECT_EQ(QueueStuffExtensions::GetQueueStuffId(crate), Vector3(2, 0, 1));
    QueueStuffExtensions::SetQueueStuffId(crate, {1, 1, 0});
    // A second Set must update the existing component; adding another would leave two competing
    // slots.
    EXPECT_EQ(crate.GetComponents<QueueStuffInstance>().size(), 1u) << "one slot an object";
    EXPECT_EQ(QueueStuffExtensions::GetQueueStuffId(crate), Vector3(1, 1, 0));

    QueueStuffExtensions::ClearQueueStuffId(crate);
    EXPECT_EQ(QueueStuffExtensions::GetQueueStuffId(crate), std::nullopt)
        << "gone at once, though destroyed at the end of the frame";
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(QueueStuffExtensions::GetQueueStuffId(crate), std::nullopt);
    EXPECT_TRUE(crate.GetComponents<QueueStuffInstance>().empty());
    // Clearing an object that has no slot must do nothing rather than fail.
    QueueStuffExtensions::ClearQueueStuffId(crate);  // nothing to clear
}

TEST_F(QueueStuffIdTest, ASlotSetAgainInTheFrameItWasClearedIsKept) {
    engine::GameObject& crate = world.CreateObject("Crate");
    QueueStuffExtensions::SetQueueStuffId(crate, {2, 0, 1});
    QueueStuffExtensions::ClearQueueStuffId(crate);
    // The cleared component is still awaiting destruction. If the new slot were written into it,
    // the end of the frame would take the slot away too.
    QueueStuffExtensions::SetQueueStuffId(crate, {0, 1, 0});
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(QueueStuffExtensions::GetQueueStuffId(crate), Vector3(0, 1, 0));
}

}  // namespace
}  // namespace Korvel
