#pragma once
// Slots in a fixed grid of rows, columns and layers, handed out one at a time, for
// stacking carried or stored items: each Push returns the next free slot as
// (row, layer, column), which a caller scales into a local offset (row along X, layer up
// Y, column along Z); Remove frees one again.
//
//   QueueStuff stack(2, 3, 4);                 // 2 rows, 3 columns, 4 layers
//   const Vector3 slot = stack.Push();         // (-1, -1, -1) when none is free
//   crate.transform().localPosition(slot * 0.5f);
//   QueueStuffExtensions::SetQueueStuffId(crate, slot);
//
// Slots are taken rows first, then columns, then layers. The cursor only moves forward:
// a slot freed behind it is handed out again only after Reset, or, in the last layer,
// after the grid was found full (the cursor then waits at the start of the last layer).
// A grid with a dimension below 1 has no slots: Push finds none and IsFull is true.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class GameObject;
}

namespace Korvel {

class QueueStuff {
  public:
    // Rows, columns, layers. Throws std::length_error for a grid too big to hold.
    QueueStuff(int32_t row, int32_t column, int32_t y);
    // Rows in x, columns in y, layers in z, each truncated towards zero.
    explicit QueueStuff(const engine::Vector3& rcy);

    // Takes the next free slot and returns (row, layer, column).
    engine::Vector3 Push();
    // Moves the cursor one slot on and returns that slot's cell (0 free, 1 taken), or -1
    // when it runs past the last layer. Push's inner step.
    int32_t IndexUpdate();
    // Frees a slot as Push returned it: row in x, layer in y, column in z, each truncated.
    // A slot outside the grid is an error (std::out_of_range).
    void Remove(const engine::Vector3& id);
    // Frees the slot at row `r`, column `c`, layer `y`; std::out_of_range outside the grid.
    void Remove(int32_t r, int32_t c, int32_t y);
    // The cursor back to the first slot; the slots stay as they are.
    void Reset();
    // Every slot is taken.
    bool IsFull() const;

  private:
    int32_t& Cell(int32_t r, int32_t c, int32_t y);

    int32_t _rowMax;
    int32_t _columnMax;
    int32_t _yMax;
    int32_t _row = 0;
    int32_t _column = 0;
    int32_t _y = 0;
    std::vector<int32_t> array;  // [layer][row][column]: 0 free, 1 taken
};

// The slot its object holds.
class QueueStuffInstance : public engine::Component {
  public:
    engine::Vector3 ID{0, 0, 0};  ///< (row, layer, column), as Push returned it

    void Fields(engine::FieldVisitor& v) override;
};

class QueueStuffExtensions {
  public:
    QueueStuffExtensions() = delete;

    // Remembers `vec` on the object, adding its QueueStuffInstance when it has none.
    static void SetQueueStuffId(engine::GameObject& mine, const engine::Vector3& vec);
    // The slot the object holds; nothing when it has no QueueStuffInstance.
    static std::optional<engine::Vector3> GetQueueStuffId(const engine::GameObject& mine);
    // Destroys the object's QueueStuffInstance, if any. It goes at the end of the frame,
    // but as far as these three are concerned it is gone at once.
    static void ClearQueueStuffId(engine::GameObject& mine);
};

}  // namespace Korvel
