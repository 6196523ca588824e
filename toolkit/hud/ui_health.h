#pragma once
// A health bar: a slider whose fill turns `low` at 30 % of the maximum or less, and a
// number label beside it that callers fill and show as they like.

#include <string>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class Image;
class Slider;
class Text;
}  // namespace engine

namespace Korvel {

class UIHealth : public engine::Component {
  public:
    engine::Ref<engine::Slider> healthSlider;  ///< the bar; required by SetDefault, UpdateHealth
    engine::Ref<engine::Image> fill;   ///< the bar's fill, coloured; required by UpdateHealth
    engine::Ref<engine::Text> number;  ///< required by UpdateNumber, ShowNumber
    engine::Color normal = engine::Color::Green();
    engine::Color low = engine::Color::Red();

    // Maximum and value to `max`.
    void SetDefault(float max);
    // The value (the slider clamps it) and the fill's colour: `low` when value <= 0.3 × the
    // maximum, compared in float as given, so 30 of 100 is low and 30.5 is not.
    void UpdateHealth(float value);
    void UpdateNumber(std::string text);
    // Switches the number label's object on or off.
    void ShowNumber(bool show);

    void Fields(engine::FieldVisitor& v) override;

  private:
    // Each throws std::runtime_error naming this object and the field when it is unset.
    engine::Slider& Bar() const;
    engine::Image& Fill() const;
    engine::Text& Number() const;
};

}  // namespace Korvel
