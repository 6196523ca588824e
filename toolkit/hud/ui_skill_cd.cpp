#include "toolkit/hud/ui_skill_cd.h"

#include <stdexcept>
#include <string>

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "toolkit/core/tween_extensions.h"

namespace Korvel {

void UISkillCD::Start() {
    engine::Slider& bar = Bar();
    bar.maxValue(1);
    bar.value(0);
}

void UISkillCD::InCD(float time) {
    if (inCDing) return;
    engine::Slider& bar = Bar();
    if (!endShow) FadeGroup(1, 0.15f);
    inCDing = true;

    const engine::Ref<engine::Slider> slider(bar);
    const engine::Ref<UISkillCD> self(this);
    engine::TweenService::Get()
        .To([] { return 0.0f; },
            [slider](float v) {
                if (engine::Slider* s = slider.Get()) s->value(v);
            },
            1.0f, time)
        // Bound to this widget: gone with it, rather than filling a bar nobody owns.
        .SetTarget(handleId())
        .OnComplete([self, slider] {
            if (engine::Slider* s = slider.Get()) s->value(1);
            UISkillCD* cd = self.Get();
            if (!cd) return;
            cd->inCDing = false;
            if (!cd->endShow && cd->gp) cd->FadeGroup(0, 0.25f);
        });
}

void UISkillCD::FadeGroup(float alpha, float duration) {
    engine::CanvasGroup& group = Group();
    engine::TweenService& tweens = engine::TweenService::Get();
    // A cooldown shorter than the fade-in ends while it still runs; the fade-out then takes
    // over from where the alpha stands instead of being overwritten by the fade-in's end.
    tweens.KillTarget(group.handleId());
    TweenExtensions::DOFadeChange(group, alpha, duration).SetTarget(group.handleId());
}

engine::Slider& UISkillCD::Bar() const {
    engine::Slider* s = cdSlider.Get();
    if (!s) throw std::runtime_error("UISkillCD \"" + gameObject().Path() + "\" has no cdSlider");
    return *s;
}

engine::CanvasGroup& UISkillCD::Group() const {
    engine::CanvasGroup* g = gp.Get();
    if (!g) throw std::runtime_error("UISkillCD \"" + gameObject().Path() + "\" has no gp");
    return *g;
}

void UISkillCD::Fields(engine::FieldVisitor& v) {
    v("endShow", endShow);
    v("cdSlider", cdSlider);
    v("gp", gp);
    v("fill", fill);
    v("inCDing", inCDing);
}

}  // namespace Korvel
