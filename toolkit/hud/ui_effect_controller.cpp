#include "toolkit/hud/ui_effect_controller.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/scene/asset.h"
#include "engine/scene/fields.h"
#include "engine/tween/tween.h"
#include "toolkit/core/dict_pool.h"

namespace Korvel {

namespace {

using engine::Ref;
using engine::Transform;
using engine::Vector3;

// Instances in flight, with the scale each had when its flight began. The flight ends at
// scale 0, so without this an instance given back would come out of the pool invisible,
// and one started over in mid-flight would take its shrunken scale for its own.
struct Flight {
    Ref<Transform> effect;
    Vector3 scale;
};

std::vector<Flight>& Flights() {
    static std::vector<Flight> flights;
    return flights;
}

Vector3 TakeOff(Transform& t) {
    std::vector<Flight>& flights = Flights();
    // Instances destroyed in flight (a scene load) never land.
    std::erase_if(flights, [](const Flight& f) { return !f.effect; });
    for (const Flight& f : flights)
        if (f.effect.Get() == &t) return f.scale;
    flights.push_back({Ref<Transform>(t), t.localScale()});
    return t.localScale();
}

void Land(Transform& t, const Vector3& scale) {
    std::erase_if(Flights(), [&t](const Flight& f) { return !f.effect || f.effect.Get() == &t; });
    // A shake that would end a frame late must not move the instance once it is pooled.
    engine::TweenService::Get().KillTarget(t.handleId(), true);
    t.localScale(scale);
    engine::GameObject& object = t.gameObject();
    if (DictPool* pool = DictPool::instance.Get()) {
        pool->Destroy(object);
        return;
    }
    engine::Log::Error("UIEffectController: no DictPool to give \"" + object.Path() +
                       "\" back to; it is only switched off");
    object.SetActive(false);
}

engine::Tween ScaleTo(Transform& t, const Vector3& end, float duration) {
    const Ref<Transform> ref(t);
    return engine::TweenService::Get()
        .To(
            [ref] {
                return ref ? ref->localScale() : Vector3{0, 0, 0};
            },
            [ref](Vector3 s) {
                if (Transform* tr = ref.Get()) tr->localScale(s);
            },
            end, duration)
        .SetTarget(t.handleId());
}

engine::Tween MoveTo(Transform& t, const Vector3& end, float duration) {
    const Ref<Transform> ref(t);
    return engine::TweenService::Get()
        .To(
            [ref] {
                return ref ? ref->position() : Vector3{0, 0, 0};
            },
            [ref](Vector3 p) {
                if (Transform* tr = ref.Get()) tr->position(p);
            },
            end, duration)
        .SetTarget(t.handleId());
}

engine::Tween ShakePosition(Transform& t, float duration, float strength) {
    const Ref<Transform> ref(t);
    return engine::TweenService::Get()
        .Shake(
            [ref] {
                return ref ? ref->position() : Vector3{0, 0, 0};
            },
            [ref](Vector3 p) {
                if (Transform* tr = ref.Get()) tr->position(p);
            },
            duration, strength, 10, 90, false, true)
        .SetTarget(t.handleId());
}

}  // namespace

engine::GameObject& UIEffectController::Create(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= effect.size())
        throw std::out_of_range(
            fmt::format("UIEffectController \"{}\" has no effect {} (it has {})",
                        gameObject().Path(), index, effect.size()));
    engine::Template* original = effect[static_cast<size_t>(index)];
    if (!original)
        throw std::runtime_error(fmt::format("UIEffectController \"{}\": effect[{}] is not set",
                                             gameObject().Path(), index));
    DictPool* pool = DictPool::instance.Get();
    if (!pool)
        throw std::runtime_error(fmt::format(
            "UIEffectController \"{}\" finds no DictPool in the scene", gameObject().Path()));
    return pool->Create(original, nullptr, false, true);
}

void UIEffectController::EffectToFlowingToSky(engine::GameObject& effectInstance,
                                              engine::Vector3 position, float duration) {
    Transform& t = effectInstance.transform();
    // Started over in mid-flight: the old flight's steps would fight the new one's, and its
    // end would give the instance back while it flies again.
    engine::TweenService::Get().KillTarget(t.handleId());
    const Vector3 scale = TakeOff(t);
    t.position(position);
    t.localScale({0, 0, 0});
    effectInstance.SetActive(true);

    const float d = duration;
    const Ref<Transform> ref(t);
    ScaleTo(t, scale, 0.2f * d);
    MoveTo(t, position + Vector3{0, 3, 0}, 0.7f * d)
        .SetDelay(0.1f * d)
        .SetEase(engine::Ease::InBounce)
        .OnComplete([ref, scale, d] {
            Transform* tr = ref.Get();
            if (!tr) return;
            ShakePosition(*tr, 0.2f * d, scale.x);
            ScaleTo(*tr, {0, 0, 0}, 0.1f * d).SetDelay(0.1f * d).OnComplete([ref, scale] {
                if (Transform* landed = ref.Get()) Land(*landed, scale);
            });
        });
}

void UIEffectController::Fields(engine::FieldVisitor& v) {
    v("effect", effect);
}

}  // namespace Korvel
