#pragma once
// Keeps a world-space label (a name over a guy, a bar over a prop) at one world orientation
// however its carrier turns: the orientation its parent had, relative to the carrier, on
// the first frame, or a plain tilt of `x` degrees about the world X axis.
//
// It writes the rotation in LateUpdate, after every Update has turned the carriers, so the
// label is drawn as set whatever order the components run in.

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace Korvel {

class UiLookAtCamera : public engine::Component {
  public:
    bool m_UseRelativeRotation = true;  ///< off: the label turns with its carrier
    // The world rotation held; taken on the first frame, whatever the editor set.
    engine::Quaternion m_RelativeRotation{1, 0, 0, 0};
    float x = 0;  ///< degrees about the world X axis; 0 (or not a number) holds m_RelativeRotation

    // m_RelativeRotation = the parent's local rotation; an object without a parent holds
    // the world rotation it starts with.
    void Start() override;
    void LateUpdate() override;
    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Korvel
