#pragma once
// A label that shows the name of a target's object, taken once on the first frame: a name
// over a guy, set when the guy is placed, not followed afterwards.

#include "engine/core/handle.h"
#include "engine/scene/component.h"

namespace engine {
class Text;
}

namespace Korvel {

class UIShowName : public engine::Component {
  public:
    engine::Ref<engine::Text> nameText;     ///< required
    engine::Ref<engine::Transform> target;  ///< whose object's name is shown; required

    // Throws std::runtime_error naming this object when either reference is unset.
    void Start() override;
    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Korvel
