#pragma once
// A HUD toggle that switches a virtual camera between its normal orthographic size and a
// close-up one: on shows the normal view, off the close one. The toggle's state at the
// first frame is not applied; the size changes at the first switch.
//
// Both references are wired by scene names while editing, as the HUD is laid out: the
// toggle on "ToggleCameraCloser" anywhere under "UIMap", and the first virtual camera on
// or under "System". Each is wired only when found, so a scene without those objects keeps
// what it set.

#include "engine/core/handle.h"
#include "engine/scene/component.h"

namespace engine {
class Toggle;
class VirtualCamera;
}  // namespace engine

namespace Korvel {

class CloseShotCamera : public engine::Component {
  public:
    engine::Ref<engine::Toggle> toggle;          ///< the close-shot switch; required
    engine::Ref<engine::VirtualCamera> vCamera;  ///< the lens changed; required
    float normal = 0;  ///< world units, the lens's orthographic size, taken on the first frame
    float close = 3;   ///< world units, the close-up orthographic size [Limit: > 0]

    // The editor's wiring by the names above (tools and tests call it); it also switches
    // the toggle's object on, since the HUD may keep it hidden until then.
    void OnValidate();

    // Takes `normal` and hears the toggle from here on.
    void Start() override;
    void Fields(engine::FieldVisitor& v) override;

  private:
    // The toggle's handler.
    void ChangeOpen(bool value);
};

}  // namespace Korvel
