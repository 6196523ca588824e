/*
 * Drives a slider, its fill image and a text label through references looked up afresh on each
 * call, so one that is unset throws at the call that needs it.
 */
#include "toolkit/hud/ui_health.h"

#include <stdexcept>
#include <utility>

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"

namespace Korvel {

namespace {

template <class T>
T& Required(const engine::Ref<T>& ref, const engine::Component& owner, const char* field) {
    T* t = ref.Get();
    if (!t)
        throw std::runtime_error("UIHealth \"" + owner.gameObject().Path() + "\" has no " + field);
    return *t;
}

}  // namespace

void UIHealth::SetDefault(float max) {
    engine::Slider& bar = Bar();
    // The maximum goes first because the slider clamps its value: 200 written while the bar still
    // ended at 100 would stop at 100.
    bar.maxValue(max);
    bar.value(max);
}

void UIHealth::UpdateHealth(float value) {
    engine::Slider& bar = Bar();
    // Looked up before the bar is written, so a missing fill throws with the bar unchanged.
    engine::Image& image = Fill();
    bar.value(value);
    // The limit follows the bar's current maximum: at 200, a value of 50 gives low and 70 gives
    // normal.
    image.color(value <= 0.3f * bar.maxValue() ? low : normal);
}

void UIHealth::UpdateNumber(std::string text) {
    Number().text(std::move(text));
}

void UIHealth::ShowNumber(bool show) {
    Number().gameObject().SetActive(show);
}

engine::Slider& UIHealth::Bar() const {
    return Required(healthSlider, *this, "healthSlider");
}
engine::Image& UIHealth::Fill() const {
    return Required(fill, *this, "fill");
}
engine::Text& UIHealth::Number() const {
    return Required(number, *this, "number");
}

void UIHealth::Fields(engine::FieldVisitor& v) {
    v("healthSlider", healthSlider);
    v("fill", fill);
    v("number", number);
    v("normal", normal);
    v("low", low);
}

}  // namespace Korvel
