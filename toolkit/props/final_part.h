#pragma once
// The finish line: a collider on a layer of `layer` entering the trigger on this object
// raises the hub's GameWinOrFail with true, on every such entry (it does not remember
// having fired). Nothing in the game listens to that event; a mode that has a finish
// line does.

#include <cstdint>

#include "engine/scene/component.h"

class FinalPart : public engine::Component {
  public:
    int32_t layer = 0;  ///< layers whose arrival wins the level; none by default

    void Fields(engine::FieldVisitor& v) override;

  protected:
    void OnTriggerEnter(engine::Collider& other) override;
};
