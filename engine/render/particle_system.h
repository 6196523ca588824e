#pragma once
// Particle systems: dust, sparks and stars, each particle a camera-facing square that the
// renderer's billboard pass draws. A system emits from a cone or a ball on its object,
// moves what it emitted under gravity and drag, and takes each particle's size and colour
// from its start values to its end values over its life.
//
// Particles change nothing in the game: each system draws from a generator of its own,
// never from the shared source, and nothing moves at all until the renderer switches the
// simulation on, so a headless match is the same with them as without them.
//
//   ParticleSystem::SetSimulating(true);  // the renderer, between frames, when it opens
//   ...
//   for (ParticleSystem* ps : ParticleSystem::Active())  // its billboard pass, each frame
//       Draw(ps->positions(), ps->sizes(), ps->colors(), ps->additive());

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/scene/component.h"

namespace engine {

class ParticleSink;

enum class ParticleShapeType : int32_t { Cone, Sphere };
// World: particles stay where they were emitted when the object moves on (dust behind a
// runner). Local: they move with the object (stars over a fainted head).
enum class ParticleSpace : int32_t { World, Local };

}  // namespace engine

template <>
struct engine::EnumNames<engine::ParticleShapeType> {
    static constexpr std::array<std::string_view, 2> names{"Cone", "Sphere"};
};
template <>
struct engine::EnumNames<engine::ParticleSpace> {
    static constexpr std::array<std::string_view, 2> names{"World", "Local"};
};

namespace engine {

// A value drawn anew for each particle, uniformly in [min, max].
struct ParticleRange {
    float min = 1;
    float max = 1;

    void Fields(FieldVisitor& v);
};

// Where particles start and which way they leave, in the object's own axes. The object's
// scale is ignored: radii, speeds and sizes are metres.
struct ParticleShape {
    ParticleShapeType type = ParticleShapeType::Cone;
    float angle = 25;            ///< cone: half-angle of the directions, degrees [Limit: 0..90]
    float radius = 0.1f;         ///< cone: the disc they start on; sphere: the ball [Limit: >= 0]
    Vector3 direction{0, 1, 0};  ///< cone: its axis, any length [Limit: not zero]

    void Fields(FieldVisitor& v);
};

// Content files set these; code may change them at any time, and the next step reads them.
struct ParticleSettings {
    bool playOnEnable = true;        ///< plays when its object is switched on
    bool looping = true;             ///< emits until stopped, rather than for `duration`
    float duration = 1;              ///< seconds a non-looping system emits for [Limit: > 0]
    float emissionRate = 10;         ///< particles per second while playing [Limit: >= 0]
    int32_t burst = 0;               ///< particles emitted at once when it starts [Limit: >= 0]
    int32_t maxParticles = 100;      ///< alive at once [Limit: 1..100000]
    ParticleRange lifetime{1, 1};    ///< seconds [Limit: 0 < min <= max]
    ParticleRange startSpeed{1, 1};  ///< m/s along the direction of emission [Limit: min <= max]
    ParticleShape shape;
    float gravity = 0;       ///< m/s² along world -Y; a negative one lifts (smoke)
    float drag = 0;          ///< per second: speed falls by e in 1 / drag s [Limit: >= 0]
    float startSize = 0.2f;  ///< metres, a particle's width when emitted [Limit: >= 0]
    float endSize = 0.2f;    ///< metres, at the end of its life [Limit: >= 0]
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};  ///< the default fades out
    bool additive = false;       ///< added onto what is behind (glow) instead of laid over it
    ParticleSpace simulationSpace = ParticleSpace::World;
    // With the system's place in creation order, the start of its own random stream; read
    // at its first emission.
    int32_t seed = 0;

    void Fields(FieldVisitor& v);
};

class ParticleSystem final : public Component {
  public:
    ~ParticleSystem() override;

    ParticleSettings settings;

    // Starts emitting from the beginning: the burst and the first of the rate at the next
    // step, then the rate for `duration` (for good when looping). Playing again restarts;
    // live particles stay either way.
    void Play();
    // Stops emitting; what is alive lives out its time, unless `clear`.
    void Stop(bool clear = false);
    // Removes every live particle; emission goes on if playing.
    void Clear();
    // Emits `count` particles now, playing or not, up to maxParticles alive.
    void Emit(int count);
    // Emitting: from Play until Stop, or until a non-looping system's duration is over.
    bool isPlaying() const { return playing_; }
    int particleCount() const { return count_; }

    // -- what the renderer reads --
    // Every system with live particles, switched-off objects' dying ones included; valid
    // until the next call, or until a system is destroyed.
    static std::span<ParticleSystem* const> Active();
    // Hands every active system to the renderer's billboard pass, one draw each (the
    // render system's particle source).
    static void DrawAll(ParticleSink& sink);
    // Per live particle, particleCount() long: its centre in world space, its width and
    // height in metres, its colour. Valid until the next step or Emit.
    std::span<const Vector3> positions() const;
    std::span<const float> sizes() const { return {size_.data(), Count()}; }
    std::span<const Color> colors() const { return {color_.data(), Count()}; }
    bool additive() const { return settings.additive; }

    // Particles move only while this is on (off at start-up): a step in the frame's late
    // update, after every move of the frame, in scaled game time. Off, the step is not in
    // the frame at all, and engine::ResetEngine drops it like any system a test added.
    // Called inside a frame, it takes effect at the start of the next one.
    static void SetSimulating(bool on);
    static bool simulating();

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class ParticleStep;

    size_t Count() const { return static_cast<size_t>(count_); }
    void Advance(float deltaTime);
    void Reserve();
    void EmitOne(const Vector3& origin, const Quaternion& rotation);
    void Kill(int index);
    void Present(int index, const Vector3& origin, const Quaternion& rotation);
    void ChangeSpace();

    Prng prng_;
    uint32_t serial_ = 0;  // place in creation order since no system was alive
    bool seeded_ = false;
    bool playing_ = false;
    bool burstPending_ = false;
    float elapsed_ = 0;        // seconds of emission since Play, for a non-looping system
    double emissionDebt_ = 0;  // particles owed by the rate, below one
    ParticleSpace space_ = ParticleSpace::World;  // of what is stored
    int count_ = 0;
    // One entry a particle, the live ones first; a dead one swaps with the last.
    std::vector<Vector3> place_;     // in space_
    std::vector<Vector3> velocity_;  // in space_
    std::vector<float> age_;
    std::vector<float> lifetime_;
    std::vector<Vector3> worldPlace_;  // filled only when space_ is Local
    std::vector<float> size_;
    std::vector<Color> color_;
};

}  // namespace engine
