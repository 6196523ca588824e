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

#include "engine/core/enum_names.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/random.h"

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

    // Shakes a position about where it stands when the shake begins and puts it back there
    // at the end. It swings out `vibrato` times a second (at least once when vibrato > 0),
    // each swing `strength` world units from the rest point and aimed back across it, turned
    // off the straight return by up to `randomness` degrees [Limit: 0..180]; with `fadeOut`
    // the swings shrink evenly towards the end, and `snapping` writes whole units while it
    // swings (the end is the rest point as it was, whole or not).
    // Linear in time unless given an ease: the default ease would bunch the swings up.
    //
    // The swings are drawn when the shake is made, from the service's own generator
    // (reseeded by Reset), never from the shared random source: a shake is a look, and a
    // match must play the same whether or not one runs.
    Tween Shake(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                float duration, float strength, int32_t vibrato = 10, float randomness = 90,
                bool snapping = false, bool fadeOut = true);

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
    // Kills every tween without its completion, puts the default ease back and reseeds the
    // shakes' generator.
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
    static constexpr uint64_t kShakeSeed = 0x5ca1ab1e;
    Prng shakes_{kShakeSeed};
};

}  // namespace engine

// For content files and graph nodes that name an ease.
template <>
struct engine::EnumNames<engine::Ease> {
    static constexpr std::array<std::string_view, 31> names{
        "Linear",       "InSine",  "OutSine",  "InOutSine",  "InQuad",    "OutQuad",
        "InOutQuad",    "InCubic", "OutCubic", "InOutCubic", "InQuart",   "OutQuart",
        "InOutQuart",   "InQuint", "OutQuint", "InOutQuint", "InExpo",    "OutExpo",
        "InOutExpo",    "InCirc",  "OutCirc",  "InOutCirc",  "InElastic", "OutElastic",
        "InOutElastic", "InBack",  "OutBack",  "InOutBack",  "InBounce",  "OutBounce",
        "InOutBounce"};
};
