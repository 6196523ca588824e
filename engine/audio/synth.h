#pragma once
// Effects made from nothing at start: envelopes over noise, tones and filtered sweeps.
// No recorded sound ships with the game; these take a few milliseconds to build, once.
//
// Each recipe is the same every time (its noise comes from a generator of its own, seeded
// by the recipe, never from the game's shared random source) and is normalised to a peak
// of at most 0.85, leaving loudness to the gain it is played at. All are mono at
// kSampleRate, start and end at silence (no click), and are short enough to fire freely,
// except Murmur, which is made to loop.

#include "engine/audio/sound.h"

namespace engine::synth {

// Noise swept up through a band-pass and down again: something flying past. 0.4 s.
Sound Whoosh();
// A falling low tone over a muffled knock: a body hitting the floor. 0.35 s.
Sound Thud();
// Two quick rising notes: something taken. 0.13 s.
Sound Blip();
// Two bell notes a fifth apart, ringing out: a reward. 1.2 s.
Sound Chime();
// A short bright click: a clock. 0.05 s.
Sound Tick();
// Three rising notes and a held chord, brassy: the end of something. 1.6 s.
Sound Fanfare();
// A crowd's distant murmur, `seconds` long, whose end runs into its start without a
// seam: played looped, quietly, under everything. [Limit: seconds >= 1]
Sound Murmur(float seconds = 6);

}  // namespace engine::synth
