// Particle systems and their step.
//
// Particles are looks only, so they must never change a match. Each system draws from a
// Prng of its own, seeded at its first emission from its `seed` and its serial: its place
// in creation order among the particle systems made since none was alive. The same scene
// built afresh therefore draws the same particles, two systems with the same seed still
// differ, and the shared source (engine::Random) is never touched.
//
// The step is a frame system that is in the frame only while the renderer wants particles
// (SetSimulating), joining it after the engine's own systems. It runs in the late step,
// after every LateUpdate, the rig and the camera rig, so particles start where their
// emitter stands in the frame that is drawn, whatever moved it and whatever the creation
// order. It steps every system, not only those on active objects: an object switched off
// stops emitting (OnDisable), but what is already out lives out its time rather than
// vanishing in one frame. The game switches its effect objects off each time a guy changes
// state, and dust or stars blinking out would read as a glitch. Playing starts again when
// the object is switched back on (playOnEnable), which is how a rush restarts its burst.
//
// Each system keeps its particles in arrays of maxParticles entries, sized at its first
// emission (so a headless run, which never steps, holds none) and reused from then on: a
// particle that dies swaps with the last live one, and a steady frame allocates nothing.

#include "engine/render/particle_system.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/dispatcher.h"
#include "engine/render/render_system.h"
#include "engine/scene/content_fields.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

constexpr int32_t kMostParticles = 100000;
constexpr float kTau = 6.28318531f;
// A lifetime a code-set range let reach 0 would make a particle's age fraction 0 / 0.
constexpr float kShortestLife = 1e-6f;

// Every system past its Awake, in creation order, and the serial the next one gets.
std::vector<ParticleSystem*>& Systems() {
    static std::vector<ParticleSystem*> systems;
    return systems;
}
uint32_t nextSerial = 0;

Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Content loading refuses a value outside its limits, naming the file, the object and the
// field. Other visitors (the inspector) let it through: the step clamps what it reads.
void Require(FieldVisitor& v, std::string_view field, bool ok, const std::string& expected) {
    if (ok) return;
    if (auto* reader = dynamic_cast<content::JsonFieldReader*>(&v)) reader->Fail(field, expected);
}

void RangeField(FieldVisitor& v, std::string_view field, ParticleRange& range, bool positive,
                std::string_view unit) {
    v(field, range);
    const bool ok = range.min <= range.max && (!positive || range.min > 0);
    Require(v, field, ok,
            fmt::format("a range of {} with {}min <= max, not {{\"min\": {}, \"max\": {}}}", unit,
                        positive ? "0 < " : "", range.min, range.max));
}

}  // namespace

// ---------------------------------------------------------------- settings

void ParticleRange::Fields(FieldVisitor& v) {
    v("min", min);
    v("max", max);
}

void ParticleShape::Fields(FieldVisitor& v) {
    v("type", type);
    v("angle", angle);
    Require(v, "angle", angle >= 0 && angle <= 90,
            fmt::format("a half-angle from 0 to 90 degrees, not {}", angle));
    v("radius", radius);
    Require(v, "radius", radius >= 0, fmt::format("a radius of 0 m or more, not {}", radius));
    v("direction", direction);
    Require(v, "direction", direction != Vector3(0, 0, 0),
            "a direction, not [0, 0, 0] (its length does not matter)");
}

void ParticleSettings::Fields(FieldVisitor& v) {
    v("playOnEnable", playOnEnable);
    v("looping", looping);
    v("duration", duration);
    Require(v, "duration", duration > 0,
            fmt::format("a duration above 0 seconds, not {}", duration));
    v("emissionRate", emissionRate);
    Require(v, "emissionRate", emissionRate >= 0,
            fmt::format("0 or more particles per second, not {}", emissionRate));
    v("burst", burst);
    Require(v, "burst", burst >= 0, fmt::format("0 or more particles, not {}", burst));
    v("maxParticles", maxParticles);
    Require(v, "maxParticles", maxParticles >= 1 && maxParticles <= kMostParticles,
            fmt::format("from 1 to {} particles, not {}", kMostParticles, maxParticles));
    RangeField(v, "lifetime", lifetime, true, "seconds");
    RangeField(v, "startSpeed", startSpeed, false, "m/s");
    v("shape", shape);
    v("gravity", gravity);
    v("drag", drag);
    Require(v, "drag", drag >= 0, fmt::format("a drag of 0 or more per second, not {}", drag));
    v("startSize", startSize);
    Require(v, "startSize", startSize >= 0, fmt::format("0 m or more, not {}", startSize));
    v("endSize", endSize);
    Require(v, "endSize", endSize >= 0, fmt::format("0 m or more, not {}", endSize));
    v("startColor", startColor);
    v("endColor", endColor);
    v("additive", additive);
    v("simulationSpace", simulationSpace);
    v("seed", seed);
}

// ---------------------------------------------------------------- the step

class ParticleStep final : public FrameSystem {
  public:
    static ParticleStep& Get() {
        static ParticleStep step;
        return step;
    }
    void OnLateUpdate(float deltaTime) override {
        for (ParticleSystem* ps : Systems()) ps->Advance(deltaTime);
    }
    std::string_view systemName() const override { return "particles"; }

    static void Apply(bool on) {
        if (on)
            World::Get().AddSystem(&Get());
        else
            World::Get().RemoveSystem(&Get());
    }
};

void ParticleSystem::SetSimulating(bool on) {
    // The world walks its system list during a frame; the dispatcher's work runs at the
    // start of the next one, before any system step.
    if (World::Get().inFrame())
        MainThreadDispatcher::Post([on] { ParticleStep::Apply(on); });
    else
        ParticleStep::Apply(on);
}

bool ParticleSystem::simulating() {
    const std::vector<FrameSystem*>& systems = World::Get().systems();
    return std::find(systems.begin(), systems.end(), &ParticleStep::Get()) != systems.end();
}

std::span<ParticleSystem* const> ParticleSystem::Active() {
    // Rebuilt on each call so that it never holds a system that has gone since; the
    // capacity stays, so a steady frame allocates nothing.
    static std::vector<ParticleSystem*> drawn;
    drawn.clear();
    for (ParticleSystem* ps : Systems())
        if (ps->count_ > 0) drawn.push_back(ps);
    return drawn;
}

// ---------------------------------------------------------------- the system

ParticleSystem::~ParticleSystem() {
    std::vector<ParticleSystem*>& systems = Systems();
    systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
    if (systems.empty()) nextSerial = 0;
}

void ParticleSystem::Fields(FieldVisitor& v) {
    settings.Fields(v);
}

void ParticleSystem::Awake() {
    serial_ = nextSerial++;
    Systems().push_back(this);
}

void ParticleSystem::OnEnable() {
    if (settings.playOnEnable) Play();
}

void ParticleSystem::OnDisable() {
    Stop();
}

void ParticleSystem::Play() {
    playing_ = true;
    burstPending_ = true;
    elapsed_ = 0;
    emissionDebt_ = 0;
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    burstPending_ = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() {
    count_ = 0;
}

std::span<const Vector3> ParticleSystem::positions() const {
    return {space_ == ParticleSpace::Local ? worldPlace_.data() : place_.data(), Count()};
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    Reserve();
    if (!seeded_) {
        prng_.Seed((static_cast<uint64_t>(static_cast<uint32_t>(settings.seed)) << 32) | serial_);
        seeded_ = true;
    }
    if (settings.simulationSpace != space_) ChangeSpace();
    const Transform& t = transform();
    const Vector3 origin = t.position();
    const Quaternion rotation = t.rotation();
    const int room = static_cast<int>(place_.size()) - count_;
    for (int n = std::min(count, room); n > 0; --n) EmitOne(origin, rotation);
}

void ParticleSystem::Advance(float deltaTime) {
    if ((!playing_ && count_ == 0) || deltaTime <= 0) return;
    if (settings.simulationSpace != space_) ChangeSpace();
    const ParticleSettings& s = settings;

    for (int i = 0; i < count_;) {
        age_[i] += deltaTime;
        if (age_[i] >= lifetime_[i])
            Kill(i);
        else
            ++i;
    }

    const Transform& t = transform();
    const Quaternion rotation = t.rotation();
    Vector3 fall{0, -s.gravity * deltaTime, 0};
    if (space_ == ParticleSpace::Local) fall = glm::inverse(rotation) * fall;
    // Exponential, so that the slow-down per second does not depend on the frame rate.
    const float keep = std::exp(-std::max(0.0f, s.drag) * deltaTime);
    for (int i = 0; i < count_; ++i) {
        velocity_[i] = (velocity_[i] + fall) * keep;
        place_[i] += velocity_[i] * deltaTime;
    }

    if (playing_) {
        double owed = 0;
        if (burstPending_) owed = std::max(0, s.burst);
        burstPending_ = false;
        float span = deltaTime;
        if (!s.looping) {
            const float duration = std::max(0.0f, s.duration);
            span = std::clamp(duration - elapsed_, 0.0f, deltaTime);
            elapsed_ += deltaTime;
            if (elapsed_ >= duration) playing_ = false;
        }
        // In double, so that a frame's share summed over many frames keeps the rate.
        emissionDebt_ += std::max(0.0, static_cast<double>(s.emissionRate) * span);
        const double whole = std::floor(emissionDebt_);
        emissionDebt_ -= whole;
        owed = std::min(owed + whole, static_cast<double>(kMostParticles));
        Emit(static_cast<int>(owed));
    }

    const Vector3 origin = t.position();
    for (int i = 0; i < count_; ++i) Present(i, origin, rotation);
}

void ParticleSystem::Reserve() {
    const size_t capacity =
        static_cast<size_t>(std::clamp(settings.maxParticles, int32_t{1}, kMostParticles));
    if (place_.size() == capacity) return;
    for (auto* list : {&place_, &velocity_, &worldPlace_}) list->resize(capacity);
    for (auto* list : {&age_, &lifetime_, &size_}) list->resize(capacity);
    color_.resize(capacity);
    count_ = std::min(count_, static_cast<int>(capacity));
}

void ParticleSystem::EmitOne(const Vector3& origin, const Quaternion& rotation) {
    const ParticleSettings& s = settings;
    const float radius = std::max(0.0f, s.shape.radius);
    Vector3 from, heading;
    if (s.shape.type == ParticleShapeType::Cone) {
        const float length = glm::length(s.shape.direction);
        const Vector3 axis = length > 0 ? s.shape.direction / length : kUp;
        const Vector3 helper = std::fabs(axis.y) < 0.9f ? kUp : kRight;
        const Vector3 u = glm::normalize(glm::cross(helper, axis));
        const Vector3 w = glm::cross(axis, u);
        // Uniform over the disc, and over the cap of directions within the half-angle.
        const float r = radius * std::sqrt(prng_.Value01());
        const float at = kTau * prng_.Value01();
        from = (u * std::cos(at) + w * std::sin(at)) * r;
        const float widest = std::cos(glm::radians(std::clamp(s.shape.angle, 0.0f, 90.0f)));
        const float c = 1 - prng_.Value01() * (1 - widest);
        const float sine = std::sqrt(std::max(0.0f, 1 - c * c));
        const float turn = kTau * prng_.Value01();
        heading = axis * c + (u * std::cos(turn) + w * std::sin(turn)) * sine;
    } else {
        // Uniform over the sphere's directions, and over its volume by the cube root.
        const float z = prng_.Range(-1.0f, 1.0f);
        const float turn = kTau * prng_.Value01();
        const float ring = std::sqrt(std::max(0.0f, 1 - z * z));
        heading = {ring * std::cos(turn), ring * std::sin(turn), z};
        from = heading * (radius * std::cbrt(prng_.Value01()));
    }
    const float speed = prng_.Range(s.startSpeed.min, s.startSpeed.max);
    const float life = std::max(kShortestLife, prng_.Range(s.lifetime.min, s.lifetime.max));

    const int i = count_++;
    if (space_ == ParticleSpace::World) {
        place_[i] = origin + rotation * from;
        velocity_[i] = rotation * heading * speed;
    } else {
        place_[i] = from;
        velocity_[i] = heading * speed;
    }
    age_[i] = 0;
    lifetime_[i] = life;
    Present(i, origin, rotation);
}

void ParticleSystem::Kill(int index) {
    const int last = --count_;
    if (index == last) return;
    place_[index] = place_[last];
    velocity_[index] = velocity_[last];
    age_[index] = age_[last];
    lifetime_[index] = lifetime_[last];
    worldPlace_[index] = worldPlace_[last];
    size_[index] = size_[last];
    color_[index] = color_[last];
}

void ParticleSystem::Present(int index, const Vector3& origin, const Quaternion& rotation) {
    const ParticleSettings& s = settings;
    const float t = std::min(age_[index] / lifetime_[index], 1.0f);
    size_[index] = std::max(0.0f, s.startSize + (s.endSize - s.startSize) * t);
    color_[index] = Mix(s.startColor, s.endColor, t);
    if (space_ == ParticleSpace::Local) worldPlace_[index] = origin + rotation * place_[index];
}

void ParticleSystem::ChangeSpace() {
    const Transform& t = transform();
    const Vector3 origin = t.position();
    const Quaternion rotation = t.rotation();
    const Quaternion back = glm::inverse(rotation);
    space_ = settings.simulationSpace;
    for (int i = 0; i < count_; ++i) {
        if (space_ == ParticleSpace::World) {
            place_[i] = origin + rotation * place_[i];
            velocity_[i] = rotation * velocity_[i];
        } else {
            place_[i] = back * (place_[i] - origin);
            velocity_[i] = back * velocity_[i];
        }
        Present(i, origin, rotation);
    }
}

void ParticleSystem::DrawAll(ParticleSink& sink) {
    for (ParticleSystem* system : Active()) {
        if (system->particleCount() == 0) continue;
        ParticleDraw draw;
        draw.positions = system->positions().data();
        draw.sizes = system->sizes().data();
        draw.colors = system->colors().data();
        draw.count = static_cast<size_t>(system->particleCount());
        draw.blend = system->additive() ? ParticleBlend::Additive : ParticleBlend::Alpha;
        sink.Draw(draw);
    }
}

}  // namespace engine
