#pragma once
// Switches an object on while something is inside the trigger on this object: a collider
// on a layer of `layerMask`, not listed in `withOut`, switches `system` on as it enters
// and off as it leaves. Occupants are not counted: the first such collider to leave
// switches it off even while another is still inside.

#include <cstdint>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

class TriggerInnOut : public engine::Component {
  public:
    int32_t layerMask = 0;                                ///< layers that count; none by default
    engine::Ref<engine::GameObject> system;               ///< the object switched; required
    std::vector<engine::Ref<engine::Transform>> withOut;  ///< objects that never count

    void Fields(engine::FieldVisitor& v) override;

  protected:
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

  private:
    bool Counts(engine::Collider& other) const;
    void Switch(bool on);
};
