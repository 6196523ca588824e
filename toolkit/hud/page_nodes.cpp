/*
 * Graph nodes that animate a panel with a tween. The base class declares the common ports, and its
 * Enter reads the inputs, has the subclass build the tween through Animate, applies the ease, and
 * then either leaves by "exit" at once or hands the tween to a routine that continues the flow
 * later. The subclasses differ in what they animate and in how they find the end value.
 */
#include "toolkit/hud/page_nodes.h"

#include <fmt/format.h>

#include "engine/graph/value.h"
#include "engine/scene/component.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "toolkit/core/tween_extensions.h"
#include "toolkit/hud/scale_tween.h"

namespace Korvel {

using engine::graph::ControlOutput;
using engine::graph::Flow;
using engine::graph::GraphError;

void PageAnimationNode::Definition() {
    enter = &AddControlInput("enter", &PageAnimationNode::Enter);
    exit = &AddControlOutput("exit");
    target = &AddValueInput<engine::Ref<engine::Transform>>("target");
    immediately = &AddValueInput<bool>("immediately", true);
    DefineMore();
    time = &AddValueInput<float>("time", 0.25f);
    LeadsTo(*enter, *exit);
}

ControlOutput* PageAnimationNode::Enter(Flow& flow) {
    engine::Transform* page = flow.Read<engine::Ref<engine::Transform>>(*target).Get();
    // The graph's fault report names the node; the message says what is wrong with it.
    if (!page) throw GraphError("input \"target\" holds no panel");
    const float seconds = flow.Read<float>(*time);
    const bool now = flow.Read<bool>(*immediately);
    // Before the tween starts, so a node that cannot wait changes nothing.
    engine::Component* owner = now ? nullptr : host();
    // A wait needs a component to run its routine on. Throwing here, ahead of Animate, leaves the
    // panel untouched.
    if (!now && !owner) throw GraphError("it waits, and its graph runs on no component");

    engine::Tween tween = Animate(flow, *page, seconds);
    tween.SetEase(ease);
    if (now) return exit;
    // Returning nullptr ends this flow here; the routine picks it up again at `exit` once the
    // tween is over, so the exit is taken only once.
    owner->StartCoroutine(WaitFor(tween), typeName());
    return nullptr;
}

// The tween is taken by value because the routine's frame outlives Enter, whose local a reference
// would leave dangling.
engine::Routine PageAnimationNode::WaitFor(engine::Tween tween) {
    while (tween.IsActive()) co_await engine::WaitForNextFrame{};
    Continue(*exit);
}

// -- DoPageFade --

void DoPageFade::Fields(engine::FieldVisitor& v) {
    v("type", type);
    v("ease", ease);
}

engine::Tween DoPageFade::Animate(Flow&, engine::Transform& page, float seconds) {
    engine::CanvasGroup* group = page.gameObject().GetComponent<engine::CanvasGroup>();
    if (!group)
        throw GraphError(
            fmt::format("\"{}\" has no CanvasGroup to fade", page.gameObject().Path()));
    // This tween's target is the CanvasGroup's handle, while a move uses the transform's, so code
    // that looks up tweens by target needs the matching one.
    return TweenExtensions::DOFadeChange(*group, type == FadeType::In ? 1.0f : 0.0f, seconds)
        .SetTarget(group->handleId());
}

// -- DoPageMove --

void DoPageMove::Fields(engine::FieldVisitor& v) {
    v("type", type);
    v("ease", ease);
}

void DoPageMove::DefineMore() {
    InOrOut = &AddValueInput<bool>("InOrOut", true);
}

engine::Tween DoPageMove::Animate(Flow& flow, engine::Transform& page, float seconds) {
    engine::Vector3 end{0, 0, 0};
    const bool in = flow.Read<bool>(*InOrOut);
    // A type value outside the named ones has an empty name; it skips the measuring below and ends
    // at the origin, like a move in.
    const bool known = engine::EnumName(type).size() > 0;
    if (!in && known) {
        // The canvas the page lies on says how far "out of view" is, in its own units.
        engine::Transform& holder = page.parent() ? *page.parent() : page;
        const auto* scaler = holder.gameObject().GetComponent<engine::CanvasScaler>();
        if (!scaler)
            throw GraphError(
                fmt::format("\"{}\" has no CanvasScaler to measure the move out of \"{}\" by",
                            holder.gameObject().Path(), page.gameObject().Path()));
        const float w = scaler->referenceResolution.x;
        const float h = scaler->referenceResolution.y;
        switch (type) {
            case MoveType::Left:
                end = {w, 0, 0};
                break;
            case MoveType::Right:
                end = {-w, 0, 0};
                break;
            case MoveType::Top:
                // With a reference resolution of 1920 by 1080 this ends at (0, 1080, 0), whatever
                // position the page started from.
                end = {0, h, 0};
                break;
            case MoveType::Bottom:
                end = {0, -h, 0};
                break;
        }
    }
    // The tween outlives this call, so the callbacks hold a handle: a destroyed page reads as the
    // origin and writes are dropped.
    const engine::Ref<engine::Transform> ref(page);
    return engine::TweenService::Get()
        .To(
            [ref] {
                return ref ? ref->localPosition() : engine::Vector3{0, 0, 0};
            },
            [ref](engine::Vector3 p) {
                if (engine::Transform* t = ref.Get()) t->localPosition(p);
            },
            end, seconds)
        .SetTarget(page.handleId());
}

// -- DoPageScale --

void DoPageScale::Fields(engine::FieldVisitor& v) {
    v("type", type);
    v("ease", ease);
}

engine::Tween DoPageScale::Animate(Flow&, engine::Transform& page, float seconds) {
    return DOScale(page, type == FadeType::In ? 1.0f : 0.0f, seconds);
}

}  // namespace Korvel
