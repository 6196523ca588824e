/*
 * Hands out grid slots by moving a cursor through a flat array of taken marks, and stores a slot
 * on an object as a component. Push begins at the cursor and lets IndexUpdate step it past taken
 * cells. Remove clears a mark without moving the cursor, while Reset moves the cursor without
 * clearing marks. The extension functions all find the component through InstanceOf, so one
 * awaiting destruction counts as absent.
 */
#include "toolkit/economy/queue_stuff.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace Korvel {

namespace {

// No real slot has a negative part, so this cannot be mistaken for one; passing it to Remove
// throws.
const engine::Vector3 kNoSlot{-1, -1, -1};

// The range test precedes the cast because converting an out-of-range float is undefined. Its
// negated form also catches NaN, which fails every comparison. 2.9 becomes 2.
int32_t Truncated(float v) {
    // Out of range (or NaN) is no slot and no size: -1 fails every bounds test below.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return -1;
    return static_cast<int32_t>(v);
}

size_t CellCount(int32_t row, int32_t column, int32_t y) {
    // This must precede the casts below, where a negative size would turn into a huge unsigned
    // one.
    if (row < 1 || column < 1 || y < 1) return 0;
    size_t count = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(row), static_cast<size_t>(column), &count) ||
        __builtin_mul_overflow(count, static_cast<size_t>(y), &count))
        throw std::length_error("QueueStuff: a grid of " + std::to_string(row) + " x " +
                                std::to_string(column) + " x " + std::to_string(y) +
                                " slots is too big");
    return count;
}

// The live QueueStuffInstance of the object: one destroyed this frame is already gone.
QueueStuffInstance* InstanceOf(const engine::GameObject& mine) {
    for (QueueStuffInstance* i : mine.GetComponents<QueueStuffInstance>())
        if (!i->destroyPending()) return i;
    return nullptr;
}

}  // namespace

QueueStuff::QueueStuff(int32_t row, int32_t column, int32_t y)
    : _rowMax(row), _columnMax(column), _yMax(y), array(CellCount(row, column, y), 0) {}

QueueStuff::QueueStuff(const engine::Vector3& rcy)
    : QueueStuff(Truncated(rcy.x), Truncated(rcy.y), Truncated(rcy.z)) {}

int32_t& QueueStuff::Cell(int32_t r, int32_t c, int32_t y) {
    // Columns lie next to each other, then rows, then layers. In a grid of 2 rows and 3 columns,
    // row 1, column 2, layer 1 is (1 * 2 + 1) * 3 + 2 = 11. The index is not checked, so callers
    // must stay inside the grid.
    const size_t index =
        (static_cast<size_t>(y) * _rowMax + static_cast<size_t>(r)) * _columnMax + c;
    return array[index];
}

int32_t QueueStuff::IndexUpdate() {
    if (++_row < _rowMax) return Cell(_row, _column, _y);
    _row = 0;
    if (++_column < _columnMax) return Cell(_row, _column, _y);
    _column = 0;
    if (++_y < _yMax) return Cell(_row, _column, _y);
    // Row and column are already 0 here; pulling the layer back keeps the cursor inside the array
    // for the next Push.
    _y = _yMax - 1;
    return -1;
}

engine::Vector3 QueueStuff::Push() {
    if (array.empty()) return kNoSlot;
    // The cursor rests on the slot last handed out, so the next call normally steps on from it. If
    // that very slot was freed meanwhile, it is given out again at once.
    while (Cell(_row, _column, _y) == 1)
        if (IndexUpdate() == -1) return kNoSlot;
    Cell(_row, _column, _y) = 1;
    return {static_cast<float>(_row), static_cast<float>(_y), static_cast<float>(_column)};
}

void QueueStuff::Remove(const engine::Vector3& id) {
    // Layer and column swap places between a slot and the overload's arguments: slot (1, 3, 2)
    // frees row 1, column 2, layer 3.
    Remove(Truncated(id.x), Truncated(id.z), Truncated(id.y));
}

void QueueStuff::Remove(int32_t r, int32_t c, int32_t y) {
    if (r < 0 || r >= _rowMax || c < 0 || c >= _columnMax || y < 0 || y >= _yMax)
        throw std::out_of_range("QueueStuff.Remove: row " + std::to_string(r) + ", column " +
                                std::to_string(c) + ", layer " + std::to_string(y) +
                                " is outside the grid of " + std::to_string(_rowMax) + " x " +
                                std::to_string(_columnMax) + " x " + std::to_string(_yMax));
    Cell(r, c, y) = 0;
}

void QueueStuff::Reset() {
    _row = 0;
    _column = 0;
    _y = 0;
}

bool QueueStuff::IsFull() const {
    for (int32_t cell : array)
        if (cell != 1) return false;
    return true;
}

void QueueStuffInstance::Fields(engine::FieldVisitor& v) {
    v("ID", ID);
}

void QueueStuffExtensions::SetQueueStuffId(engine::GameObject& mine, const engine::Vector3& vec) {
    QueueStuffInstance* instance = InstanceOf(mine);
    // After a clear in the same frame this adds a fresh component, so the pending destruction
    // cannot take the new slot with it.
    if (!instance) instance = &mine.AddComponent<QueueStuffInstance>();
    instance->ID = vec;
}

std::optional<engine::Vector3> QueueStuffExtensions::GetQueueStuffId(
    const engine::GameObject& mine) {
    if (const QueueStuffInstance* instance = InstanceOf(mine)) return instance->ID;
    return std::nullopt;
}

void QueueStuffExtensions::ClearQueueStuffId(engine::GameObject& mine) {
    if (QueueStuffInstance* instance = InstanceOf(mine)) engine::World::Get().Destroy(*instance);
}

}  // namespace Korvel
