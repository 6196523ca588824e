#include "toolkit/hud/ui_timer_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/time.h"
#include "engine/graph/events.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "toolkit/core/korvel_string_extensions.h"
#include "toolkit/hud/scale_tween.h"

namespace Korvel {

namespace {

// Decimal digits of the integer part, towards zero. A countdown never shows a negative
// number, and a length past the integer range shows its edge instead of overflowing.
std::string IntegerPart(float seconds) {
    if (!(seconds > 0)) return "0";
    const double whole = std::trunc(static_cast<double>(seconds));
    return std::to_string(whole >= 9.0e18 ? INT64_MAX : static_cast<int64_t>(whole));
}

}  // namespace

void UITimerView::SetUp(float total, std::function<void()> callback, bool format) {
    timeLose = 0;
    elapsed_ = 0;
    setUpFrame_ = engine::Time::frameCount();
    timeTotal = total;
    EndCall = std::move(callback);
    timeStart = true;
    timeHas = total;

    engine::Text& label = Label();
    if (format) {
        UpdateContent();
    } else {
        label.text(IntegerPart(total));
    }
    // Written now as well as through the zero-length tween, so the view is at full size
    // from this call on; the tween then settles it over any older scale tween's step in the
    // next tween update, as a tween started last would.
    label.transform().localScale({1, 1, 1});
    DOScale(label.transform(), 1, 0);
    engine::Color c = label.color();
    c.a = 1;
    label.color(c);
    engine::graph::TriggerCustomEvent(gameObject(), "Show", {engine::graph::Value(true)});
}

void UITimerView::TimeEnd() {
    timeStart = false;
    engine::graph::TriggerCustomEvent(gameObject(), "Show", {engine::graph::Value(false)});
    if (EndCall) {
        // A copy: the callback may start this view again, which replaces EndCall while it runs.
        const std::function<void()> call = EndCall;
        call();
    }
}

void UITimerView::Update() {
    if (!timeStart) return;
    const float dt = engine::Time::frameCount() == setUpFrame_ ? 0.0f : engine::Time::deltaTime();
    // Someone who set timeLose by hand means it.
    if (timeLose != static_cast<float>(elapsed_)) elapsed_ = timeLose;
    elapsed_ += dt;
    timeLose = static_cast<float>(elapsed_);

    perSecond -= dt;
    if (perSecond <= 0) {
        // A text gone missing is reported, but the count goes on: the end of a match must
        // not hang on a label.
        try {
            UpdateContent();
        } catch (const std::exception& e) {
            engine::World::ReportFault(*this, "UpdateContent", e.what());
        }
    }
    timeHas = static_cast<float>(static_cast<double>(timeTotal) - elapsed_);
    if (timeHas <= 0) TimeEnd();
}

void UITimerView::UpdateContent() {
    perSecond = kRefreshInterval;
    std::string next = KorvelStringExtensions::FormatMinutes(std::max(timeHas, 0.0f));
    engine::Text& label = Label();
    if (timeHas <= lastSecond && next != label.text()) Pressing();
    label.text(std::move(next));
}

void UITimerView::Pressing() {
    engine::Transform& t = Label().transform();
    engine::TweenService::Get().KillTarget(t.handleId());
    const engine::Ref<engine::Transform> target(t);
    DOScale(t, 1.2f, 0.1f).OnComplete([target] {
        if (engine::Transform* tr = target.Get()) DOScale(*tr, 1, 0.25f);
    });
}

engine::Text& UITimerView::Label() const {
    engine::Text* label = text.Get();
    if (!label)
        throw std::runtime_error("\"" + gameObject().Path() + "\" has no text to show the time in");
    return *label;
}

void UITimerView::Fields(engine::FieldVisitor& v) {
    v("text", text);
    v("lastSecond", lastSecond);
    v("timeStart", timeStart);
    v("timeTotal", timeTotal);
    v("timeLose", timeLose);
    v("timeHas", timeHas);
    v("perSecond", perSecond);
}

}  // namespace Korvel
