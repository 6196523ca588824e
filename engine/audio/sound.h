#pragma once
// A sound in memory: mono samples at the mixer's rate, each in [-1, 1]. Effects are
// synthesised into these at start (synth.h); the mixer plays them at any gain, pan and
// speed, so one sound serves every loudness and place it is heard at.

#include <vector>

namespace engine {

// Every sound and the device run at this rate; SDL converts when the card wants another.
constexpr int kSampleRate = 48000;

struct Sound {
    std::vector<float> samples;  ///< mono, [Limit: -1 .. 1]

    float seconds() const { return static_cast<float>(samples.size()) / kSampleRate; }
    // The largest magnitude of a sample, and the root mean square of them all (0 when empty).
    float Peak() const;
    float Rms() const;
};

}  // namespace engine
