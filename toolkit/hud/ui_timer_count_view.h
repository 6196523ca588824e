#pragma once
// The rebirth countdown: the level timer's count, shown as whole seconds (rounded to the
// nearest, halves to the even neighbour), each new number popping in at full size and
// opacity, holding for half a second, then shrinking to half size as it fades out. It
// starts, stops, freezes and tells its graphs "Show" exactly as UITimerView does.

#include "toolkit/hud/ui_timer_view.h"

namespace Korvel {

class UITimerCountView : public UITimerView {
  protected:
    void UpdateContent() override;

  private:
    // Alpha and scale to 1 in 0.1 s, without stopping what runs; once the scale is there,
    // after 0.5 s, alpha to 0 and scale to 0.5 in 0.3 s.
    void Pressing();
};

}  // namespace Korvel
