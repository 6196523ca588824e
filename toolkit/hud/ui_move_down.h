#pragma once
// A HUD toggle that moves some HUD items aside and back: on puts item i of `list` at
// `positions[i]`, off back where it stood on the first frame. The moves are immediate.
//
// The toggle is wired by scene names while editing, as the HUD is laid out: the object
// "ToggleUIMoveDown" anywhere under "UIMap", or under "UIMapNew" when the scene has no
// "UIMap". It is wired only when found, so a scene without those objects keeps what it set.

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class Toggle;
}

namespace Korvel {

class UIMoveDown : public engine::Component {
  public:
    engine::Ref<engine::Toggle> toggle;                ///< required
    std::vector<engine::Ref<engine::Transform>> list;  ///< the HUD items moved; each required
    std::vector<engine::Vector3> positions;  ///< world positions aside [Limit: as many as list]
    std::vector<engine::Vector3> olds;       ///< world positions on the first frame

    // The editor's wiring by the names above (tools and tests call it); it also switches
    // the toggle's object on, since the HUD may keep it hidden until then.
    void OnValidate();

    // Takes `olds` and hears the toggle from here on. Throws std::runtime_error, before
    // taking anything, when the toggle or an item is unset or `positions` is too short.
    void Start() override;
    // The toggle's handler: aside when `on`. Items destroyed since are skipped, and so are
    // items whose first-frame position was never taken.
    void ChangeOpen(bool on);

    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Korvel
