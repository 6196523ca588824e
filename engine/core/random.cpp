#include "engine/core/random.h"

#include <cmath>

namespace engine {

// xoroshiro128+ (Blackman and Vigna) seeded through splitmix64, so that nearby seeds (0, 1,
// 2...) still start from unrelated states. Only the high bits of each output are used: the
// lowest bits of xoroshiro128+ are its weak ones.

namespace {

uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

constexpr float kU24Max = 16777215.0f;  // 2^24 - 1: every value of a 24-bit draw is a float

}  // namespace

void Prng::Seed(uint64_t seed) {
    // splitmix64 is a bijection of its counter, so two successive outputs are never both
    // zero (the one state xoroshiro cannot leave).
    state_[0] = SplitMix64(seed);
    state_[1] = SplitMix64(seed);
}

uint32_t Prng::NextU32() {
    const uint64_t s0 = state_[0];
    uint64_t s1 = state_[1];
    const uint64_t result = s0 + s1;
    s1 ^= s0;
    state_[0] = Rotl(s0, 24) ^ s1 ^ (s1 << 16);
    state_[1] = Rotl(s1, 37);
    return static_cast<uint32_t>(result >> 32);
}

int32_t Prng::Range(int32_t lo, int32_t hi) {
    if (hi <= lo) return lo;
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo);
    // Lemire's multiply-and-reject: no modulo bias and, for most spans, no division.
    uint64_t m = static_cast<uint64_t>(NextU32()) * span;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < span) {
        const uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<uint64_t>(NextU32()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int32_t>(static_cast<int64_t>(lo) + static_cast<int64_t>(m >> 32));
}

float Prng::Value01() {
    return static_cast<float>(NextU32() >> 8) / kU24Max;
}

float Prng::Range(float a, float b) {
    const float t = Value01();
    if (t >= 1.0f) return b;  // a + (b - a) * 1 can miss b by an ulp
    const float span = b - a;
    float x;
    if (std::isfinite(span)) {
        x = a + span * t;
    } else {
        x = a * (1.0f - t) + b * t;  // b - a overflowed (a range near the float limits)
    }
    // Rounding must not carry the result past either end.
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    return x < lo ? lo : (x > hi ? hi : x);
}

namespace {

struct SharedSource {
    uint64_t seed = 0;
    Prng prng{0};
};

SharedSource& Shared() {
    static SharedSource source;
    return source;
}

}  // namespace

void Random::InitState(uint64_t seed) {
    Shared().seed = seed;
    Shared().prng.Seed(seed);
}

uint64_t Random::seed() {
    return Shared().seed;
}
int32_t Random::Range(int32_t lo, int32_t hi) {
    return Shared().prng.Range(lo, hi);
}
float Random::Range(float a, float b) {
    return Shared().prng.Range(a, b);
}
float Random::value() {
    return Shared().prng.Value01();
}
Prng& Random::generator() {
    return Shared().prng;
}

Vector3 Random::insideUnitSphere() {
    // Rejection from the enclosing cube: uniform in the ball and deterministic; about half
    // of the draws are kept.
    Prng& prng = Shared().prng;
    for (;;) {
        const Vector3 p{prng.Range(-1.0f, 1.0f), prng.Range(-1.0f, 1.0f), prng.Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

}  // namespace engine
