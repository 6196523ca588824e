#include "toolkit/hud/ui_timer_count_view.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/scene/game_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "toolkit/core/korvel_plugins_extensions.h"
#include "toolkit/hud/scale_tween.h"

namespace Korvel {

namespace {

// std::rint rounds in the current mode, which the process leaves at to-nearest-even:
// 4.5 gives 4 and 3.5 gives 4. Never negative on screen; the last frame may overshoot zero.
std::string WholeSeconds(float seconds) {
    const float whole = std::rint(seconds);
    if (!(whole > 0)) return "0";
    return std::to_string(whole >= 9.0e18f ? INT64_MAX : static_cast<int64_t>(whole));
}

}  // namespace

void UITimerCountView::UpdateContent() {
    perSecond = kRefreshInterval;
    std::string next = WholeSeconds(timeHas);
    engine::Text& label = Label();
    if (timeHas <= lastSecond && next != label.text()) Pressing();
    label.text(std::move(next));
}

void UITimerCountView::Pressing() {
    engine::Text& label = Label();
    KorvelPluginsExtensions::DOFade(label, 1, 0.1f);
    const engine::Ref<engine::Text> text(label);
    DOScale(label.transform(), 1, 0.1f).OnComplete([text] {
        engine::Text* t = text.Get();
        if (!t) return;
        KorvelPluginsExtensions::DOFade(*t, 0, 0.3f).SetDelay(0.5f);
        DOScale(t->transform(), 0.5f, 0.3f).SetDelay(0.5f);
    });
}

}  // namespace Korvel
