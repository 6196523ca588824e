#pragma once
// Random numbers. Prng is a small deterministic generator: the same seed gives the same
// sequence on every machine and build (the standard distributions do not promise that).
// Random is the one process-wide shared source, seeded at start-up (--seed) and never
// reseeded by a scene load.

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

class Prng {
  public:
    explicit Prng(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    // Uniform integer in [lo, hi); yields lo when hi <= lo.
    int32_t Range(int32_t lo, int32_t hi);
    // Uniform float in [a, b], both ends reachable; a may be the larger one.
    float Range(float a, float b);
    // Uniform float in [0, 1], both ends included.
    float Value01();

  private:
    uint64_t state_[2];
};

class Random {
  public:
    static void InitState(uint64_t seed);
    static uint64_t seed();
    static int32_t Range(int32_t lo, int32_t hi);  // [lo, hi); lo when hi <= lo
    static float Range(float a, float b);          // [a, b], both ends included
    static float value();                          // [0, 1], both ends included
    static Vector3 insideUnitSphere();             // uniform in the unit ball
    static Prng& generator();
};

}  // namespace engine
