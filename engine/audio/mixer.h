#pragma once
// The mixer: a fixed set of voices, each playing one sound at its own gain, pan and speed,
// summed into interleaved stereo, scaled by the master volume (or muted) and held under a
// ceiling by a limiter, so a brawl of twenty knocks at once gets louder without clipping.
//
//   engine::Mixer mixer;
//   engine::VoiceId hit = mixer.Play(thud, {.gain = 0.8f, .pan = -0.3f});
//   mixer.Mix(buffer, frames);  // on the audio thread, or a test's
//
// It does not lock: the device (audio.h) calls Mix under SDL's device lock and takes that
// lock for every other call. Nothing here allocates after construction. A sound must
// outlive the voices that play it.

#include <array>
#include <cstdint>

#include "engine/audio/sound.h"

namespace engine {

// A voice as Play handed it out; stale (and ignored) once that voice has ended or been
// taken by another sound.
struct VoiceId {
    uint32_t slot = 0;
    uint32_t generation = 0;  ///< 0: no voice
    bool valid() const { return generation != 0; }
};

struct PlayParams {
    float gain = 1;     ///< linear [Limit: >= 0]
    float pan = 0;      ///< -1 left, 0 centre, +1 right [Limit: -1 .. 1]
    float rate = 1;     ///< playback speed, and so pitch; 1 as the sound was made [Limit: > 0]
    bool loop = false;  ///< plays until stopped
};

class Mixer {
  public:
    static constexpr int kVoices = 32;
    // The limiter's ceiling, about -1 dBFS: the output never goes past it.
    static constexpr float kCeiling = 0.89f;
    // Gain changes (SetGain, Stop, the master volume, mute) ramp over this long by default:
    // a step in gain is heard as a click.
    static constexpr float kRampSeconds = 0.02f;

    Mixer();

    // A voice for `sound`. When all are busy, the one-shot voice nearest its end gives way;
    // when every voice loops, nothing plays and the id is not valid. An empty sound or a
    // rate of 0 plays nothing.
    VoiceId Play(const Sound& sound, const PlayParams& params = {});
    // Fades the voice out over `seconds` and frees it.
    void Stop(VoiceId voice, float seconds = kRampSeconds);
    // Moves the voice's gain to `gain` over `seconds`.
    void SetGain(VoiceId voice, float gain, float seconds = kRampSeconds);
    bool playing(VoiceId voice) const;
    int voicesPlaying() const;

    // The master volume, [Limit: 0 .. 1], and mute; both ramp.
    float volume() const { return volume_; }
    void volume(float v);
    bool muted() const { return muted_; }
    void muted(bool on);

    // Writes `frames` stereo frames (left, right, left, ...) over `out`, moving every voice on.
    void Mix(float* out, int frames);

    // The limiter's gain at the end of the last Mix: 1 when it was not holding anything down.
    float limiterGain() const { return limiter_; }

  private:
    struct Voice {
        const Sound* sound = nullptr;  // null: free
        uint32_t generation = 0;
        double position = 0;  // in samples of the sound
        float rate = 1;
        float left = 0, right = 0;  // the pan's gains
        float gain = 0;             // now
        float target = 0;           // where it ramps to
        float step = 0;             // per frame, towards target
        bool loop = false;
        bool stopping = false;  // freed once its gain reaches 0
    };

    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;
    static void Ramp(Voice& v, float to, float seconds);
    float MasterTarget() const { return muted_ ? 0.0f : volume_; }

    std::array<Voice, kVoices> voices_{};
    uint32_t nextGeneration_ = 1;
    float volume_ = 1;
    bool muted_ = false;
    bool started_ = false;   // a Mix has run
    float master_ = 1;       // the master gain now, ramping to MasterTarget()
    float limiter_ = 1;      // the limiter's gain now
    float releaseCoef_ = 0;  // per frame, how far the limiter's gain recovers towards 1
};

}  // namespace engine
