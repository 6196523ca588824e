#include "engine/audio/mixer.h"

// Why it is built this way:
//
// - Fixed voices, no allocation: Mix runs on SDL's audio thread, where a page fault or a
//   lock held by the allocator is an audible gap. Play steals rather than grows.
// - Equal-power pan (cos / sin of a quarter turn): a sound moving across keeps its
//   loudness; linear pan dips by 3 dB in the middle.
// - Linear interpolation between samples for the speed: the effects are noise and simple
//   tones, where its slight dulling is not heard, and it costs two reads a sample.
// - The limiter has no look-ahead: its gain drops at once to whatever keeps the loudest
//   channel of this frame at the ceiling, and recovers over about 100 ms. A hit that arrives
//   on a busy mix is squashed for a moment instead of clipped; latency stays one buffer.
//   The ceiling holds exactly, so the device never sees a sample past it.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float kReleaseSeconds = 0.1f;

float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

Mixer::Mixer() : releaseCoef_(1.0f - std::exp(-1.0f / (kReleaseSeconds * kSampleRate))) {}

Mixer::Voice* Mixer::Find(VoiceId voice) {
    if (!voice.valid() || voice.slot >= voices_.size()) return nullptr;
    Voice& v = voices_[voice.slot];
    return v.sound && v.generation == voice.generation ? &v : nullptr;
}

const Mixer::Voice* Mixer::Find(VoiceId voice) const {
    return const_cast<Mixer*>(this)->Find(voice);
}

void Mixer::Ramp(Voice& v, float to, float seconds) {
    v.target = to;
    const float frames = std::max(seconds, 0.0f) * kSampleRate;
    if (frames < 1) {
        v.gain = to;
        v.step = 0;
        return;
    }
    v.step = (to - v.gain) / frames;
}

VoiceId Mixer::Play(const Sound& sound, const PlayParams& params) {
    if (sound.samples.empty() || !(params.rate > 0) || !std::isfinite(params.rate)) return {};
    Voice* slot = nullptr;
    double leastLeft = 0;
    for (Voice& v : voices_) {
        if (!v.sound) {
            slot = &v;
            break;
        }
        if (v.loop) continue;
        const double left = (static_cast<double>(v.sound->samples.size()) - v.position) / v.rate;
        if (!slot || left < leastLeft) {
            slot = &v;
            leastLeft = left;
        }
    }
    if (!slot) return {};
    Voice& v = *slot;
    v = Voice{};
    v.sound = &sound;
    v.generation = nextGeneration_++;
    if (nextGeneration_ == 0) nextGeneration_ = 1;
    v.rate = params.rate;
    const float pan = std::isfinite(params.pan) ? std::clamp(params.pan, -1.0f, 1.0f) : 0.0f;
    const float angle = (pan + 1) * std::numbers::pi_v<float> / 4;
    v.left = std::cos(angle);
    v.right = std::sin(angle);
    v.gain = v.target = std::isfinite(params.gain) ? std::max(params.gain, 0.0f) : 0.0f;
    v.loop = params.loop;
    return {static_cast<uint32_t>(slot - voices_.data()), v.generation};
}

void Mixer::Stop(VoiceId voice, float seconds) {
    Voice* v = Find(voice);
    if (!v) return;
    v->stopping = true;
    Ramp(*v, 0, seconds);
    if (v->gain <= 0) v->sound = nullptr;
}

void Mixer::SetGain(VoiceId voice, float gain, float seconds) {
    Voice* v = Find(voice);
    if (!v || v->stopping) return;
    Ramp(*v, std::isfinite(gain) ? std::max(gain, 0.0f) : 0.0f, seconds);
}

bool Mixer::playing(VoiceId voice) const {
    return Find(voice) != nullptr;
}

int Mixer::voicesPlaying() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.sound; }));
}

void Mixer::volume(float v) {
    volume_ = Clamp01(v);
}

void Mixer::muted(bool on) {
    muted_ = on;
}

void Mixer::Mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    for (Voice& v : voices_) {
        if (!v.sound) continue;
        const std::vector<float>& s = v.sound->samples;
        const double length = static_cast<double>(s.size());
        for (int f = 0; f < frames; ++f) {
            if (v.position >= length) {
                if (!v.loop) {
                    v.sound = nullptr;
                    break;
                }
                v.position = std::fmod(v.position, length);
            }
            const size_t i = static_cast<size_t>(v.position);
            const float frac = static_cast<float>(v.position - static_cast<double>(i));
            // A loop reads across its seam into its start; a one-shot fades into silence.
            const float next = i + 1 < s.size() ? s[i + 1] : (v.loop ? s[0] : 0.0f);
            const float sample = (s[i] + (next - s[i]) * frac) * v.gain;
            out[2 * f] += sample * v.left;
            out[2 * f + 1] += sample * v.right;
            v.position += v.rate;
            if (v.step != 0) {
                v.gain += v.step;
                if (v.step > 0 ? v.gain >= v.target : v.gain <= v.target) {
                    v.gain = v.target;
                    v.step = 0;
                }
            }
            if (v.stopping && v.gain <= 0) {
                v.sound = nullptr;
                break;
            }
        }
    }

    const float master = MasterTarget();
    // The first buffer starts at the volume set before it, not with a ramp from full.
    if (!started_) master_ = master;
    started_ = true;
    const float masterStep = 1.0f / (kRampSeconds * kSampleRate);
    for (int f = 0; f < frames; ++f) {
        if (master_ < master)
            master_ = std::min(master, master_ + masterStep);
        else if (master_ > master)
            master_ = std::max(master, master_ - masterStep);
        float& l = out[2 * f];
        float& r = out[2 * f + 1];
        l *= master_;
        r *= master_;
        const float peak = std::max(std::fabs(l), std::fabs(r));
        const float wanted = peak > kCeiling ? kCeiling / peak : 1.0f;
        if (wanted < limiter_)
            limiter_ = wanted;
        else
            limiter_ += (wanted - limiter_) * releaseCoef_;
        // Not a number would reach the card as a full-scale crack: silence instead.
        l = std::isfinite(l) ? l * limiter_ : 0.0f;
        r = std::isfinite(r) ? r * limiter_ : 0.0f;
        if (!std::isfinite(limiter_)) limiter_ = 1;
    }
}

}  // namespace engine
