#include "engine/audio/synth.h"

// The recipes are written in seconds and hertz over a handful of parts: white noise from
// the engine's small generator, phase-accumulated oscillators (so a sweeping pitch stays
// continuous), a state-variable filter in its trapezoidal form (stable however fast its
// cut-off moves, which a sweep needs) and exponential envelopes. Levels are set by
// normalising each result, so a recipe can be tuned by ear without chasing its gain.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/core/random.h"

namespace engine::synth {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kRate = static_cast<float>(kSampleRate);
// The loudest a recipe is made: under the limiter's ceiling, so that one sound played alone
// at full gain passes it untouched.
constexpr float kPeak = 0.85f;

float Time(size_t i) {
    return static_cast<float>(i) / kRate;
}

size_t Index(float seconds) {
    return static_cast<size_t>(std::max(seconds, 0.0f) * kRate);
}

Sound Silence(float seconds) {
    Sound s;
    s.samples.assign(Index(seconds), 0.0f);
    return s;
}

class Noise {
  public:
    explicit Noise(uint64_t seed) : prng_(seed) {}
    float operator()() { return prng_.Range(-1.0f, 1.0f); }

  private:
    Prng prng_;
};

// Zavalishin's trapezoidal state-variable filter: low, band and high pass from one state.
class Svf {
  public:
    struct Out {
        float low, band, high;
    };
    Out operator()(float x, float cutoffHz, float q) {
        const float g = std::tan(kPi * std::clamp(cutoffHz, 10.0f, kRate * 0.45f) / kRate);
        const float k = 1.0f / q;
        const float a1 = 1.0f / (1.0f + g * (g + k));
        const float a2 = g * a1;
        const float a3 = g * a2;
        const float v3 = x - ic2_;
        const float v1 = a1 * ic1_ + a2 * v3;
        const float v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        return {v2, v1, x - k * v1 - v2};
    }

  private:
    float ic1_ = 0, ic2_ = 0;
};

class Oscillator {
  public:
    // One step at `hz`; the phase in [0, 1).
    float Step(float hz) {
        phase_ += hz / kRate;
        phase_ -= std::floor(phase_);
        return phase_;
    }
    float Sine(float hz) { return std::sin(2 * kPi * Step(hz)); }
    float Triangle(float hz) {
        const float p = Step(hz);
        return 4 * std::fabs(p - 0.5f) - 1;
    }
    // The first `harmonics` partials of a sawtooth, falling as 1/n: bright but not buzzing.
    float Brass(float hz, int harmonics) {
        const float p = Step(hz);
        float sum = 0;
        for (int n = 1; n <= harmonics; ++n) sum += std::sin(2 * kPi * p * n) / n;
        return sum * 0.6f;
    }

  private:
    float phase_ = 0;
};

// Linear rise over `attack`, then exponential fall by e every `decay` seconds.
float AttackDecay(float t, float attack, float decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// A short fade at both ends, so that neither starts nor stops on a step.
void FadeEnds(Sound& s, float seconds) {
    const size_t n = std::min(static_cast<size_t>(seconds * kRate), s.samples.size() / 2);
    for (size_t i = 0; i < n; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(n);
        s.samples[i] *= g;
        s.samples[s.samples.size() - 1 - i] *= g;
    }
}

Sound Normalised(Sound s, float peak = kPeak) {
    const float p = s.Peak();
    if (p > 0)
        for (float& x : s.samples) x *= peak / p;
    return s;
}

float Note(int semitonesFromA4) {
    return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f);
}

}  // namespace

Sound Whoosh() {
    Sound s = Silence(0.4f);
    Noise noise(0x5711);
    Svf filter;
    const float length = s.seconds();
    for (size_t i = 0; i < s.samples.size(); ++i) {
        const float u = Time(i) / length;
        // The sweep peaks a third of the way in, as the loudness does: the flyer passing.
        const float sweep = u < 0.33f ? u / 0.33f : 1 - (u - 0.33f) / 0.67f;
        const float cutoff = 350.0f * std::pow(8.0f, sweep);
        const float env = std::pow(std::sin(kPi * std::pow(u, 0.6f)), 2.0f);
        s.samples[i] = filter(noise(), cutoff, 1.4f).band * env;
    }
    FadeEnds(s, 0.005f);
    return Normalised(std::move(s), 0.8f);
}

Sound Thud() {
    Sound s = Silence(0.35f);
    Noise noise(0x7D);
    Svf muffle;
    Oscillator body;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        const float t = Time(i);
        const float pitch = 45.0f + 75.0f * std::exp(-t / 0.04f);
        const float tone = body.Sine(pitch) * AttackDecay(t, 0.002f, 0.09f);
        const float knock = muffle(noise(), 700.0f, 0.8f).low * AttackDecay(t, 0.001f, 0.018f);
        // A little saturation gives the low tone weight on small speakers.
        s.samples[i] = std::tanh(1.6f * (tone + 1.2f * knock));
    }
    FadeEnds(s, 0.004f);
    return Normalised(std::move(s));
}

Sound Blip() {
    Sound s = Silence(0.13f);
    Oscillator osc;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        const float t = Time(i);
        const bool second = t >= 0.055f;
        const float hz = second ? Note(7) : Note(0);  // E5 after A4
        const float env = AttackDecay(second ? t - 0.055f : t, 0.004f, second ? 0.03f : 0.02f);
        s.samples[i] = osc.Triangle(hz) * env;
    }
    FadeEnds(s, 0.004f);
    return Normalised(std::move(s), 0.7f);
}

Sound Chime() {
    Sound s = Silence(1.2f);
    // A bell's partials: the strike tone, its octave, and two inharmonic ones that decay fast.
    struct Partial {
        float ratio, level, decay;
    };
    constexpr Partial kPartials[] = {
        {1, 1, 0.45f}, {2, 0.5f, 0.3f}, {2.76f, 0.3f, 0.12f}, {5.4f, 0.15f, 0.05f}};
    const float notes[] = {Note(12), Note(19)};  // A5, E6
    const float starts[] = {0, 0.09f};
    for (int n = 0; n < 2; ++n) {
        for (const Partial& p : kPartials) {
            Oscillator osc;
            for (size_t i = Index(starts[n]); i < s.samples.size(); ++i) {
                const float t = Time(i) - starts[n];
                s.samples[i] += osc.Sine(notes[n] * p.ratio) * p.level *
                                AttackDecay(t, 0.002f, p.decay * (n == 1 ? 1.4f : 1.0f));
            }
        }
    }
    FadeEnds(s, 0.02f);
    return Normalised(std::move(s), 0.75f);
}

Sound Tick() {
    Sound s = Silence(0.05f);
    Noise noise(0x71C);
    Svf bright;
    Oscillator osc;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        const float t = Time(i);
        const float click = bright(noise(), 3000.0f, 0.7f).high * AttackDecay(t, 0.0005f, 0.002f);
        s.samples[i] = osc.Sine(1800.0f) * AttackDecay(t, 0.001f, 0.008f) + 0.5f * click;
    }
    FadeEnds(s, 0.002f);
    return Normalised(std::move(s), 0.7f);
}

Sound Fanfare() {
    Sound s = Silence(1.6f);
    struct Part {
        int note;  // semitones from A4
        float start, length;
    };
    // C5 E5 G5, then the C major chord with C6 on top, held.
    constexpr Part kParts[] = {{3, 0.0f, 0.16f}, {7, 0.15f, 0.16f}, {10, 0.3f, 0.16f},
                               {3, 0.45f, 1.1f}, {7, 0.45f, 1.1f},  {10, 0.45f, 1.1f},
                               {15, 0.45f, 1.1f}};
    for (const Part& part : kParts) {
        Oscillator osc, vibrato;
        Svf tone;
        const bool held = part.length > 0.5f;
        const size_t end = std::min(s.samples.size(), Index(part.start + part.length + 0.3f));
        for (size_t i = Index(part.start); i < end; ++i) {
            const float t = Time(i) - part.start;
            const float sustain = t < part.length ? 1.0f : std::exp(-(t - part.length) / 0.08f);
            const float env = std::min(t / 0.02f, 1.0f) * sustain *
                              (held ? 0.55f + 0.45f * std::exp(-t / 0.25f) : 1.0f);
            const float wobble =
                held ? 1 + 0.004f * vibrato.Sine(5.5f) * std::min(t / 0.3f, 1.0f) : 1.0f;
            // The brightness opens with the note and closes as it settles: a brass attack.
            const float cutoff = 900.0f + 2600.0f * std::exp(-t / 0.12f);
            s.samples[i] += tone(osc.Brass(Note(part.note) * wobble, 6), cutoff, 0.9f).low * env;
        }
    }
    FadeEnds(s, 0.02f);
    return Normalised(std::move(s), 0.8f);
}

Sound Murmur(float seconds) {
    seconds = std::max(seconds, 1.0f);
    constexpr float kSeam = 0.5f;  // the crossfade that joins the end to the start
    Sound made = Silence(seconds + kSeam);
    Noise noise(0x3C0D);
    // Voices blur into a few bands around speech's formants, each swelling at a syllable's
    // pace, at its own phase.
    struct Band {
        float hz, q, level;
    };
    constexpr Band kBands[] = {{320, 1.2f, 1.0f}, {650, 1.5f, 0.7f}, {1200, 2.0f, 0.35f}};
    Svf filters[3];
    Prng phases(0xC20D);
    float swell[3][2];
    for (auto& b : swell)
        for (float& p : b) p = phases.Range(0.0f, 2 * kPi);
    // Whole cycles in `seconds`, so the swells join themselves at the seam.
    const auto cycles = [seconds](float hz) {
        return std::max(1.0f, std::round(hz * seconds)) / seconds;
    };
    for (size_t i = 0; i < made.samples.size(); ++i) {
        const float t = Time(i);
        const float x = noise();
        float sum = 0;
        for (int b = 0; b < 3; ++b) {
            const float slow =
                0.5f + 0.5f * std::sin(2 * kPi * cycles(0.23f * (b + 1)) * t + swell[b][0]);
            const float syllables =
                0.75f + 0.25f * std::sin(2 * kPi * cycles(3.1f + b) * t + swell[b][1]);
            sum += filters[b](x, kBands[b].hz, kBands[b].q).band * kBands[b].level *
                   (0.4f + 0.6f * slow) * syllables;
        }
        made.samples[i] = sum;
    }
    // The loop is the first `seconds`, its opening crossfaded with what followed its end.
    Sound s = Silence(seconds);
    const size_t seam = made.samples.size() - s.samples.size();
    for (size_t i = 0; i < s.samples.size(); ++i) s.samples[i] = made.samples[i];
    for (size_t i = 0; i < seam; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(seam);
        // Equal power: uncorrelated noise keeps its loudness through the join.
        s.samples[i] = made.samples[i] * std::sin(u * kPi / 2) +
                       made.samples[s.samples.size() + i] * std::cos(u * kPi / 2);
    }
    return Normalised(std::move(s), 0.6f);
}

}  // namespace engine::synth
