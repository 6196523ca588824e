#pragma once
// The tween service: values driven from their current value to a target over a duration.
// Tweens start at once, advance once per frame by the frame's game time, run their step
// and completion callbacks inside that update, and are removed when finished. They are not
// bound to a scene object unless a target is set, so they survive scene loads.
//
// Completion comes in the update of the first frame at which at least delay + duration of
// game time has passed since the tween was created; never inside the call that creates it,
// so a zero duration completes at the next update. A tween made during a frame, before
// that frame's update, was made when the frame's time had already been counted: that update
// advances it by nothing, so it completes at the frame whose time is the creation frame's
// plus its length, not one frame early. Killing never runs the completion unless asked to.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};
// The curve at t in [0, 1]; 0 maps to 0 and 1 to 1 for every ease.
float EaseValue(Ease ease, float t);

// A handle to one tween. A default handle is "not set"; a set handle stays safe to use
// after its tween has finished or been killed.
class Tween {
  public:
    Tween() = default;
    explicit operator bool() const { return id_ != 0; }
    bool IsActive() const;  // still running (or waiting out its delay)

    Tween& SetDelay(float seconds);
    Tween& SetEase(Ease ease);
    // Called after each step's value has been written.
    Tween& OnUpdate(std::function<void()> f);
    Tween& OnComplete(std::function<void()> f);
    // Ties the tween to an object: KillTarget reaches it, and it dies quietly (no
    // completion) once that object is destroyed.
    Tween& SetTarget(HandleId target);

    // Stops the tween; with `complete`, first jumps to the end value and runs the
    // completion. Harmless on a finished tween.
    void Kill(bool complete = false);

    uint64_t id() const { return id_; }
    friend bool operator==(const Tween&, const Tween&) = default;

  private:
    friend class TweenService;
    explicit Tween(uint64_t id) : id_(id) {}
    uint64_t id_ = 0;
};

class TweenService {
  public:
    static TweenService& Get();

    Tween To(std::function<float()> getter, std::function<void(float)> setter, float end,
             float duration);
    Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end,
             float duration);
    Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color end,
             float duration);

    // The frame loop calls this once per frame, as the frame's time has advanced and before
    // anything of the frame runs; tweens made from then until Update are the frame's own.
    void BeginFrame();
    // The frame loop calls this once per frame with the frame's scaled delta. Without a
    // BeginFrame before it (a service driven by hand), every tween advances by the delta.
    void Update(float deltaTime);

    // Kills every tween whose target is `target`; returns how many.
    int KillTarget(HandleId target, bool complete = false);
    void KillAll(bool complete = false);
    size_t ActiveCount() const;
    // Kills every tween without its completion and puts the default ease back.
    void Reset();

    // The ease of tweens that name none.
    static constexpr Ease kDefaultEase = Ease::OutQuad;
    void defaultEase(Ease e) { defaultEase_ = e; }
    Ease defaultEase() const { return defaultEase_; }

    TweenService();
    ~TweenService();
    TweenService(const TweenService&) = delete;
    TweenService& operator=(const TweenService&) = delete;

  private:
    friend class Tween;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Ease defaultEase_ = kDefaultEase;
};

}  // namespace engine
