#pragma once
// A skill's cooldown bar: InCD(time) fills the slider from 0 to 1 over `time` seconds of
// game time. Unless `endShow` is set, the bar's group fades in as the cooldown starts
// (0.15 s) and out once it is over (0.25 s); with it set, the group is never faded.
//
// One cooldown at a time: a call while one runs is dropped, not queued, so a skill pressed
// again during its cooldown does not restart the bar.

#include "engine/core/handle.h"
#include "engine/scene/component.h"

namespace engine {
class CanvasGroup;
class Image;
class Slider;
}  // namespace engine

namespace Korvel {

class UISkillCD : public engine::Component {
  public:
    bool endShow = false;                  ///< keep the bar shown: no fades
    engine::Ref<engine::Slider> cdSlider;  ///< the bar; required
    engine::Ref<engine::CanvasGroup> gp;   ///< faded in and out; required unless endShow
    engine::Ref<engine::Image> fill;       ///< the bar's fill, for the editor; not read
    bool inCDing = false;                  ///< a cooldown runs

    bool InCDing() const { return inCDing; }

    // Starts a cooldown of `time` seconds (0 or less: full at the next tween update).
    // Throws std::runtime_error naming this object when a reference it needs is unset.
    void InCD(float time);

    // The slider's range to 0..1, its value to 0.
    void Start() override;
    void Fields(engine::FieldVisitor& v) override;

  private:
    engine::Slider& Bar() const;
    engine::CanvasGroup& Group() const;
    // Stops the group's running fades, then fades it to `alpha`.
    void FadeGroup(float alpha, float duration);
};

}  // namespace Korvel
