#pragma once
// A pointer hand for recorded demonstrations: an open hand follows the pointer and turns
// into a pressing hand while the primary button (or a finger) is down.
//
// The hands are placed at the pointer's screen position, which is their world position on
// an overlay HUD; each keeps its own depth.

#include "engine/core/handle.h"
#include "engine/scene/component.h"

namespace Korvel {

class VideoHandCtr : public engine::Component {
  public:
    engine::Ref<engine::Transform> handsUp;    ///< the open hand; required
    engine::Ref<engine::Transform> handsDown;  ///< the pressing hand; required

    // The open hand shown, the pressing one hidden. Throws std::runtime_error naming this
    // object when a hand is unset.
    void Start() override;
    // Follows the pointer; a press shows the pressing hand, a release the open one (a tap
    // inside one frame ends open).
    void Update() override;
    void Fields(engine::FieldVisitor& v) override;

  private:
    static void Show(engine::Transform* hand, bool show);
};

}  // namespace Korvel
