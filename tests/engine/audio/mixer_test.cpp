// The mixer on its own, as the audio thread drives it: buffers of stereo frames, read back
// sample by sample.

#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace engine {
namespace {

// About 0.707 for each ear: the squares add up to 1, the same power as a sound panned fully to one
// side at gains 1 and 0.
constexpr float kHalf = std::numbers::sqrt2_v<float> / 2;  // equal-power pan, centred

// A sound whose samples tell where the voice is: 0.01, 0.02, ...
Sound Ramp(size_t n) {
    Sound s;
    for (size_t i = 0; i < n; ++i) s.samples.push_back(0.01f * static_cast<float>(i + 1));
    return s;
}

Sound Constant(size_t n, float value) {
    Sound s;
    s.samples.assign(n, value);
    return s;
}

std::vector<float> Mix(Mixer& mixer, int frames) {
    // Two floats a frame, left then right. The filling of -9 is no level a test expects, so a
    // sample the mixer fails to write shows up, even where silence is due.
    std::vector<float> out(2 * static_cast<size_t>(frames), -9.0f);
    mixer.Mix(out.data(), frames);
    return out;
}

float PeakOf(const std::vector<float>& out) {
    float peak = 0;
    for (float x : out) peak = std::max(peak, std::fabs(x));
    return peak;
}

// Parameters for one voice and what should be heard of the 40-sample ramp played with them.
struct PlayCase {
    const char* name;
    PlayParams params;
    float left, right;  // the gain each channel hears the sound at
    int frames;         // until the voice ends
};

void PrintTo(const PlayCase& c, std::ostream* os) {
    *os << c.name;
}

class MixerVoiceTest : public ::testing::TestWithParam<PlayCase> {};

TEST_P(MixerVoiceTest, PlaysItsSamplesAtItsGainAndPanThenEnds) {
    const PlayCase& c = GetParam();
    const Sound sound = Ramp(40);
    Mixer mixer;
    const VoiceId voice = mixer.Play(sound, c.params);
    ASSERT_TRUE(voice.valid());
    const std::vector<float> out = Mix(mixer, 60);
    for (int f = 0; f < 60; ++f) {
        // At speed 2 the voice reads every other sample.
        const size_t i = static_cast<size_t>(f) * static_cast<size_t>(c.params.rate);
        // At rate 2, frame 19 reads sample 38 and frame 20 would need sample 40, past the end,
        // hence 20 frames. The sample is looked up only while the voice lasts, so the index stays
        // within the sound. The cast of the rate above allows whole numbers only.
        const float expected = f < c.frames ? sound.samples[i] : 0.0f;
        EXPECT_NEAR(out[2 * f], expected * c.left, 1e-6f) << "frame " << f;
        EXPECT_NEAR(out[2 * f + 1], expected * c.right, 1e-6f) << "frame " << f;
    }
    EXPECT_FALSE(mixer.playing(voice));
    EXPECT_EQ(mixer.voicesPlaying(), 0);
    EXPECT_EQ(mixer.limiterGain(), 1.0f) << "a sound under the ceiling passes untouched";
}

INSTANTIATE_TEST_SUITE_P(
    Mixer, MixerVoiceTest,
    ::testing::Values(PlayCase{"Centre", {}, kHalf, kHalf, 40},
                      PlayCase{"HalfGain", {.gain = 0.5f}, 0.5f * kHalf, 0.5f * kHalf, 40},
                      PlayCase{"Left", {.pan = -1}, 1, 0, 40},
                      PlayCase{"Right", {.pan = 1}, 0, 1, 40},
                      PlayCase{"PastTheRightEdge", {.pan = 7}, 0, 1, 40},
                      PlayCase{"DoubleSpeed", {.rate = 2}, kHalf, kHalf, 20},
                      PlayCase{"Silent", {.gain = 0}, 0, 0, 40}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MixerTest, ALoopPlaysOnUntilStoppedAndFadesOutWithoutAStep) {
    const Sound sound = Ramp(10);
    Mixer mixer;
    // Panned fully left, the left channel carries the samples at gain 1 and can be compared with
    // them directly.
    const VoiceId loop = mixer.Play(sound, {.pan = -1, .loop = true});
    const std::vector<float> out = Mix(mixer, 35);
    // 35 frames are three and a half rounds of ten samples, so the voice stops in the middle of
    // the sound.
    for (int f = 0; f < 35; ++f) EXPECT_NEAR(out[2 * f], sound.samples[f % 10], 1e-6f);
    EXPECT_TRUE(mixer.playing(loop));

    mixer.Stop(loop);
    const int fade = static_cast<int>(Mixer::kRampSeconds * kSampleRate);
    const std::vector<float> fading = Mix(mixer, fade + 10);
    for (int f = 1; f < fade; ++f) {
        // The fade goes on from frame 35, so dividing by the sample due there leaves the gain
        // alone. The ramp starts at 0.01 and has no zero to divide by.
        const float gain = fading[2 * f] / sound.samples[(35 + f) % 10];
        const float before = fading[2 * (f - 1)] / sound.samples[(35 + f - 1) % 10];
        EXPECT_LE(gain, before + 1e-6f) << "frame " << f;
    }
    EXPECT_FALSE(mixer.playing(loop));
    EXPECT_EQ(fading[2 * (fade + 5)], 0.0f);
}

TEST(MixerTest, MuteSilencesAfterItsRampAndTheVolumeScales) {
    const Sound sound = Constant(kSampleRate, 0.5f);
    Mixer mixer;
    mixer.Play(sound, {.pan = -1, .loop = true});
    EXPECT_NEAR(Mix(mixer, 1)[0], 0.5f, 1e-6f);

    // The cast drops any part of a frame, so one more makes sure the ramp is over.
    const int ramp = static_cast<int>(Mixer::kRampSeconds * kSampleRate) + 1;
    mixer.muted(true);
    const std::vector<float> muting = Mix(mixer, ramp);
    EXPECT_GT(muting[0], 0.0f) << "no step down at once: that clicks";
    // Exactly zero, not merely quiet: 100 frames are 200 samples.
    EXPECT_EQ(Mix(mixer, 100), std::vector<float>(200, 0.0f));

    mixer.volume(0.5f);
    mixer.muted(false);
    Mix(mixer, ramp);
    // The sample of 0.5 at a volume of 0.5.
    EXPECT_NEAR(Mix(mixer, 1)[0], 0.25f, 1e-6f);

    // Out of range is clamped; not a number is silence, not a crash.
    mixer.volume(3);
    EXPECT_EQ(mixer.volume(), 1.0f);
    mixer.volume(-1);
    EXPECT_EQ(mixer.volume(), 0.0f);
    mixer.volume(std::nanf(""));
    EXPECT_EQ(mixer.volume(), 0.0f);
}

TEST(MixerTest, AWholeBrawlAtOnceStaysUnderTheCeilingAndTheLimiterLetsGoAfter) {
    // Every voice at full scale, all in phase and in the same ear: 32 times too loud.
    const Sound hit = Constant(kSampleRate / 10, 0.85f);
    const Sound quiet = Constant(kSampleRate, 0.1f);
    Mixer mixer;
    // The hits last exactly as long as the mix below, so they have ended and left their places
    // free when the quiet sound comes.
    for (int i = 0; i < Mixer::kVoices; ++i) mixer.Play(hit, {.gain = 1, .pan = -1});
    const std::vector<float> loud = Mix(mixer, kSampleRate / 10);
    EXPECT_LE(PeakOf(loud), Mixer::kCeiling + 1e-6f);
    EXPECT_GT(PeakOf(loud), 0.8f * Mixer::kCeiling) << "squashed, not silenced";
    // 32 voices at 0.85 add up to 27.2, and bringing that down to 1 already takes a gain of about
    // 0.037.
    EXPECT_LT(mixer.limiterGain(), 0.05f);

    // Half a second later a quiet sound is heard at its own level again.
    mixer.Play(quiet, {.pan = -1});
    // The quiet sound lasts a full second, so it is still playing when the next frame is read.
    Mix(mixer, kSampleRate / 2);
    EXPECT_NEAR(Mix(mixer, 1)[0], 0.1f, 0.001f);
}

TEST(MixerTest, AFullMixerGivesTheVoiceNearestItsEndAndNeverALoop) {
    const Sound shortSound = Constant(100, 0.1f), longSound = Constant(1000, 0.1f);
    Mixer mixer;
    std::vector<VoiceId> loops;
    // Two places are left for the voices that do end.
    for (int i = 0; i < Mixer::kVoices - 2; ++i)
        loops.push_back(mixer.Play(shortSound, {.loop = true}));
    const VoiceId longer = mixer.Play(longSound);
    const VoiceId nearer = mixer.Play(shortSound);
    // After ten frames the short sound has 90 left and the long one 990, so the short one is to
    // give way. The loops are just as near the end of their samples but must not be chosen.
    Mix(mixer, 10);

    const VoiceId newer = mixer.Play(longSound);
    ASSERT_TRUE(newer.valid());
    EXPECT_FALSE(mixer.playing(nearer));
    EXPECT_TRUE(mixer.playing(longer));
    EXPECT_EQ(mixer.voicesPlaying(), Mixer::kVoices);
    // The id of the voice given away no longer reaches the one that took its place.
    mixer.Stop(nearer, 0);
    // Stopping with the old id must miss the new voice, though it was given the old one's place.
    EXPECT_TRUE(mixer.playing(newer));

    // More sounds than the two places not held by loops, so these must replace one another.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(mixer.Play(longSound).valid());
    for (const VoiceId& loop : loops) EXPECT_TRUE(mixer.playing(loop));

    Mixer loopsOnly;
    for (int i = 0; i < Mixer::kVoices; ++i) loopsOnly.Play(shortSound, {.loop = true});
    // With a loop in every place there is nothing to give away, and the new sound is refused.
    EXPECT_FALSE(loopsOnly.Play(shortSound).valid());
    EXPECT_FALSE(loopsOnly.Play(Sound{}).valid()) << "an empty sound plays nothing";
}

}  // namespace
}  // namespace engine
