#include "engine/tween/tween.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/log.h"

// How the service keeps its tweens
//
// Records live in slots that never move (the slot table holds pointers), so a callback may
// create tweens while a record's own std::function is running. A handle is the slot index
// plus the slot's generation; the generation changes when the slot is reused, so an old
// handle finds nothing.
//
// Nothing is released while tween code may be on the stack (depth > 0): killing marks a
// record dead, and the outermost call releases dead records (their functions and what they
// captured) and recycles their slots. `order` keeps the live slots in creation order, which
// is the order callbacks run in; an update only visits the records that existed when it
// began.

namespace engine {

static_assert(EnumCount<Ease>() == static_cast<size_t>(Ease::InOutBounce) + 1,
              "every ease has a name, in value order");

namespace {

template <class T>
struct Channel {
    std::function<T()> get;
    std::function<void(T)> set;
    T start{};
    T end{};
};
// A shake: the rest point is read at the first step and the path runs out from it through
// the swings and back. `swings` are offsets from the rest point, evenly spaced in time.
struct ShakeChannel {
    std::function<Vector3()> get;
    std::function<void(Vector3)> set;
    Vector3 start{0, 0, 0};
    std::vector<Vector3> swings;
    bool snapping = false;

    Vector3 At(float k) const {
        if (swings.empty()) return start;
        // Rest, swing 1 ... swing n, rest: n + 1 legs.
        const size_t legs = swings.size() + 1;
        const float along = std::clamp(k, 0.0f, 1.0f) * static_cast<float>(legs);
        const size_t leg = std::min(static_cast<size_t>(along), legs - 1);
        const Vector3 from = leg == 0 ? Vector3{0, 0, 0} : swings[leg - 1];
        const Vector3 to = leg < swings.size() ? swings[leg] : Vector3{0, 0, 0};
        Vector3 p = start + from + (to - from) * (along - static_cast<float>(leg));
        if (snapping) p = {std::round(p.x), std::round(p.y), std::round(p.z)};
        return p;
    }
};

using AnyChannel = std::variant<Channel<float>, Channel<Vector3>, Channel<Color>, ShakeChannel>;

// A direction uniform on the unit sphere.
Vector3 RandomDirection(Prng& prng) {
    const float z = prng.Range(-1.0f, 1.0f);
    const float phi = prng.Range(0.0f, 6.2831853f);
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return {r * std::cos(phi), r * std::sin(phi), z};
}

// The swings of a shake: each aimed back across the rest point from the one before, turned
// off that line by up to `randomness` degrees about a random axis square to it.
std::vector<Vector3> ShakeSwings(Prng& prng, float duration, float strength, int32_t vibrato,
                                 float randomness, bool fadeOut) {
    std::vector<Vector3> swings;
    if (vibrato <= 0 || !(duration > 0)) return swings;
    const double wanted = std::round(static_cast<double>(vibrato) * duration);
    // A long shake at a high rate is still a shake, not a memory hog.
    const size_t count = static_cast<size_t>(std::clamp(wanted, 1.0, 10000.0));
    const float spread = std::clamp(std::isnan(randomness) ? 0.0f : randomness, 0.0f, 180.0f);
    swings.reserve(count);
    Vector3 dir = RandomDirection(prng);
    for (size_t i = 0; i < count; ++i) {
        const float share = fadeOut ? static_cast<float>(count - i) / static_cast<float>(count) : 1;
        swings.push_back(dir * (strength * share));
        // Any axis square to the swing will do; which one is itself drawn.
        const Vector3 helper = std::abs(dir.x) < 0.9f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        const Vector3 side = glm::normalize(glm::cross(dir, helper));
        const Vector3 axis = AngleAxis(prng.Range(0.0f, 360.0f), dir) * side;
        dir = glm::normalize(AngleAxis(prng.Range(0.0f, spread), axis) * -dir);
    }
    return swings;
}

float Lerp(float a, float b, float k) {
    return a + (b - a) * k;
}
Vector3 Lerp(const Vector3& a, const Vector3& b, float k) {
    return a + (b - a) * k;
}
Color Lerp(const Color& a, const Color& b, float k) {
    return {Lerp(a.r, b.r, k), Lerp(a.g, b.g, k), Lerp(a.b, b.b, k), Lerp(a.a, b.a, k)};
}

// Finishing: inside its own last callbacks; it can no longer be killed or changed.
enum class State : uint8_t { Free, Running, Finishing, Dead, Released };

struct Record {
    uint32_t generation = 1;
    State state = State::Free;
    bool started = false;  // the start value has been read
    // Made in the current frame before its update, whose delta was game time that had
    // passed before the tween existed.
    bool madeThisFrame = false;
    Ease ease = Ease::Linear;
    float delay = 0;
    float duration = 0;
    double elapsed = 0;  // double: a float sum of frame deltas drifts past a frame's worth
    HandleId target;
    AnyChannel channel;
    std::function<void()> onUpdate;
    std::function<void()> onComplete;
};

bool TargetGone(HandleId target) {
    return target && Handled::Resolve(target) == nullptr;
}

}  // namespace

struct TweenService::Impl {
    std::vector<std::unique_ptr<Record>> slots;
    std::vector<uint32_t> order;  // slots of live records, in creation order
    std::vector<uint32_t> freeSlots;

    // A match keeps a few dozen tweens going; records for them are made up front, so a new
    // high of tweens at once costs no allocation. They are free in index order, lowest on
    // top, so slots (and so handles) are handed out exactly as if made on demand.
    static constexpr uint32_t kPrepared = 64;
    Impl() {
        slots.reserve(kPrepared);
        order.reserve(kPrepared);
        freeSlots.reserve(kPrepared);
        for (uint32_t i = 0; i < kPrepared; ++i) slots.push_back(std::make_unique<Record>());
        for (uint32_t i = kPrepared; i-- > 0;) freeSlots.push_back(i);
    }
    size_t active = 0;
    int depth = 0;
    bool dirty = false;
    bool frameBegun = false;  // between BeginFrame and Update

    // Every public entry point holds one, so the outermost releases what was killed.
    struct Scope {
        Impl& impl;
        explicit Scope(Impl& i) : impl(i) { ++impl.depth; }
        ~Scope() {
            if (--impl.depth == 0 && impl.dirty) impl.Release();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    static uint64_t IdOf(uint32_t slot, const Record& r) {
        return (static_cast<uint64_t>(r.generation) << 32) | (slot + 1);
    }

    Record* FindRunning(uint64_t id) {
        const uint32_t low = static_cast<uint32_t>(id);
        if (low == 0 || low > slots.size()) return nullptr;
        Record& r = *slots[low - 1];
        if (r.generation != static_cast<uint32_t>(id >> 32) || r.state != State::Running) {
            return nullptr;
        }
        return &r;
    }

    uint64_t Add(AnyChannel channel, float duration, Ease ease) {
        uint32_t slot;
        if (!freeSlots.empty()) {
            slot = freeSlots.back();
            freeSlots.pop_back();
        } else {
            slot = static_cast<uint32_t>(slots.size());
            slots.push_back(std::make_unique<Record>());
        }
        Record& r = *slots[slot];
        r.state = State::Running;
        r.started = false;
        r.madeThisFrame = frameBegun;
        r.ease = ease;
        r.delay = 0;
        r.duration = duration;
        r.elapsed = 0;
        r.target = {};
        r.channel = std::move(channel);
        order.push_back(slot);
        ++active;
        return IdOf(slot, r);
    }

    void Remove(Record& r) {
        if (r.state == State::Running) --active;
        if (r.state == State::Running || r.state == State::Finishing) {
            r.state = State::Dead;
            dirty = true;
        }
    }

    // Runs `f` on `r`; a throw is logged and removes the tween, and the service goes on.
    template <class F>
    void Guarded(Record& r, uint64_t id, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            Log::Error(fmt::format("Tween {} failed in a callback: {}", id, e.what()));
            Remove(r);
        } catch (...) {
            Log::Error(fmt::format("Tween {} failed in a callback: unknown exception", id));
            Remove(r);
        }
    }

    void Complete(Record& r) {
        --active;
        r.state = State::Finishing;
        if (!TargetGone(r.target)) {
            std::visit(
                [&r](auto& c) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(c)>, ShakeChannel>) {
                        // Back at rest; a shake cut short before its first step rests where
                        // it stands.
                        c.set(r.started ? c.start : c.get());
                    } else {
                        c.set(c.end);
                    }
                },
                r.channel);
            if (r.onUpdate) r.onUpdate();
            if (r.onComplete) r.onComplete();
        }
        Remove(r);
    }

    void Kill(Record& r, uint64_t id, bool complete) {
        if (complete) {
            Guarded(r, id, [&] { Complete(r); });
        } else {
            Remove(r);
        }
    }

    void Step(Record& r, float dt) {
        if (TargetGone(r.target)) {
            Remove(r);
            return;
        }
        r.elapsed += dt;
        if (r.elapsed < r.delay) return;
        const double t = r.duration > 0 ? (r.elapsed - r.delay) / r.duration : 1.0;
        if (t >= 1) {
            Complete(r);
            return;
        }
        const float k = EaseValue(r.ease, static_cast<float>(std::max(t, 0.0)));
        const bool first = !r.started;
        r.started = true;
        std::visit(
            [&](auto& c) {
                if (first) c.start = c.get();
                if constexpr (std::is_same_v<std::decay_t<decltype(c)>, ShakeChannel>) {
                    c.set(c.At(k));
                } else {
                    c.set(Lerp(c.start, c.end, k));
                }
            },
            r.channel);
        if (r.onUpdate) r.onUpdate();
    }

    void Release() {
        dirty = false;
        // Dropping a function destroys what it captured, which may kill or create tweens;
        // keep depth raised so that only marks records, and sweep until nothing is left.
        ++depth;
        for (bool again = true; again;) {
            again = false;
            for (size_t i = 0; i < order.size(); ++i) {
                Record& r = *slots[order[i]];
                if (r.state != State::Dead) continue;
                r.state = State::Released;
                r.channel = AnyChannel{};
                r.onUpdate = nullptr;
                r.onComplete = nullptr;
                again = true;
            }
        }
        --depth;
        dirty = false;

        size_t kept = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            const uint32_t slot = order[i];
            Record& r = *slots[slot];
            if (r.state == State::Released) {
                r.state = State::Free;
                if (++r.generation == 0) r.generation = 1;
                freeSlots.push_back(slot);
            } else {
                order[kept++] = slot;
            }
        }
        order.resize(kept);
    }
};

// -- Tween --

bool Tween::IsActive() const {
    return TweenService::Get().impl_->FindRunning(id_) != nullptr;
}

Tween& Tween::SetDelay(float seconds) {
    if (Record* r = TweenService::Get().impl_->FindRunning(id_)) r->delay = seconds;
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    if (Record* r = TweenService::Get().impl_->FindRunning(id_)) r->ease = ease;
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> f) {
    if (Record* r = TweenService::Get().impl_->FindRunning(id_)) r->onUpdate = std::move(f);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> f) {
    if (Record* r = TweenService::Get().impl_->FindRunning(id_)) r->onComplete = std::move(f);
    return *this;
}

Tween& Tween::SetTarget(HandleId target) {
    if (Record* r = TweenService::Get().impl_->FindRunning(id_)) r->target = target;
    return *this;
}

void Tween::Kill(bool complete) {
    TweenService::Impl& impl = *TweenService::Get().impl_;
    Record* r = impl.FindRunning(id_);
    if (!r) return;
    TweenService::Impl::Scope scope(impl);
    impl.Kill(*r, id_, complete);
}

// -- TweenService --

TweenService::TweenService() : impl_(std::make_unique<Impl>()) {}
TweenService::~TweenService() = default;

TweenService& TweenService::Get() {
    static TweenService service;
    return service;
}

Tween TweenService::To(std::function<float()> getter, std::function<void(float)> setter, float end,
                       float duration) {
    return Tween(impl_->Add(Channel<float>{std::move(getter), std::move(setter), {}, end}, duration,
                            defaultEase_));
}

Tween TweenService::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                       Vector3 end, float duration) {
    return Tween(impl_->Add(Channel<Vector3>{std::move(getter), std::move(setter), {}, end},
                            duration, defaultEase_));
}

Tween TweenService::To(std::function<Color()> getter, std::function<void(Color)> setter, Color end,
                       float duration) {
    return Tween(impl_->Add(Channel<Color>{std::move(getter), std::move(setter), {}, end}, duration,
                            defaultEase_));
}

Tween TweenService::Shake(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                          float duration, float strength, int32_t vibrato, float randomness,
                          bool snapping, bool fadeOut) {
    ShakeChannel channel{std::move(getter),
                         std::move(setter),
                         {0, 0, 0},
                         ShakeSwings(shakes_, duration, strength, vibrato, randomness, fadeOut),
                         snapping};
    return Tween(impl_->Add(std::move(channel), duration, Ease::Linear));
}

void TweenService::BeginFrame() {
    impl_->frameBegun = true;
}

void TweenService::Update(float deltaTime) {
    Impl::Scope scope(*impl_);
    impl_->frameBegun = false;
    const size_t count = impl_->order.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t slot = impl_->order[i];
        Record& r = *impl_->slots[slot];
        if (r.state != State::Running) continue;
        // Stepped all the same, by nothing: a zero-length tween completes here, and the
        // start value is the one of the frame it was made in.
        const float dt = std::exchange(r.madeThisFrame, false) ? 0.0f : deltaTime;
        impl_->Guarded(r, Impl::IdOf(slot, r), [&] { impl_->Step(r, dt); });
    }
}

int TweenService::KillTarget(HandleId target, bool complete) {
    if (!target) return 0;
    Impl::Scope scope(*impl_);
    int killed = 0;
    const size_t count = impl_->order.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t slot = impl_->order[i];
        Record& r = *impl_->slots[slot];
        if (r.state != State::Running || !(r.target == target)) continue;
        impl_->Kill(r, Impl::IdOf(slot, r), complete);
        ++killed;
    }
    return killed;
}

void TweenService::KillAll(bool complete) {
    Impl::Scope scope(*impl_);
    const size_t count = impl_->order.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t slot = impl_->order[i];
        Record& r = *impl_->slots[slot];
        if (r.state == State::Running) impl_->Kill(r, Impl::IdOf(slot, r), complete);
    }
}

void TweenService::Reset() {
    KillAll(false);
    defaultEase_ = kDefaultEase;
    shakes_.Seed(kShakeSeed);
}

size_t TweenService::ActiveCount() const {
    return impl_->active;
}

}  // namespace engine
