// The sound's preferences and its silence without a device: what a settings page binds to
// and what a headless run or a test meets (none of these open the card).

#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

// Points the preferences at a file in a temporary directory for the length of each test and puts
// the former file back afterwards, so that tests share no settings.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        Prefs::UseFile(file_);
    }
    void TearDown() override {
        Prefs::UseFile(previous_);
        Log::SetEcho(true);
    }

    // The file as the next run reads it.
    PrefsStore Stored() const { return PrefsStore(file_); }

    test::TempDir dir_;
    // Members are initialised in the order they are declared, so dir_ must stay above this.
    std::filesystem::path file_ = dir_ / "prefs.json";
    // Read while the fixture is constructed, before SetUp changes the file; read any later, it
    // would name the test's own.
    std::filesystem::path previous_ = Prefs::Store().file();
};

TEST_F(AudioTest, VolumeAndMuteAreStoredAndReadBack) {
    EXPECT_EQ(Audio::volume(), Audio::kDefaultVolume);
    EXPECT_FALSE(Audio::muted());

    Audio::SetVolume(0.3f);
    Audio::SetMuted(true);
    // The fallback of -1 is a value that is never stored, so a missing key fails the check.
    EXPECT_EQ(Stored().GetFloat("volume", -1), 0.3f);
    EXPECT_EQ(Stored().GetInt("mute", -1), 1);

    Prefs::UseFile(file_);  // as a new run would
    EXPECT_EQ(Audio::volume(), 0.3f);
    EXPECT_TRUE(Audio::muted());
    Audio::SetMuted(false);
    EXPECT_EQ(Stored().GetInt("mute", -1), 0);
}

// A volume handed to SetVolume and the one that must be in force and in the file after it.
struct VolumeCase {
    float set, stored;
};

void PrintTo(const VolumeCase& c, std::ostream* os) {
    *os << c.set << " -> " << c.stored;
}

class VolumeTest : public AudioTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeTest, IsKeptWithinItsRange) {
    // A known value first, to tell clamping from refusing: 1.7 becomes 1, while NaN and infinity
    // leave this 0.5 in place.
    Audio::SetVolume(0.5f);
    Audio::SetVolume(GetParam().set);
    EXPECT_EQ(Audio::volume(), GetParam().stored);
    EXPECT_EQ(Stored().GetFloat("volume", -1), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Audio, VolumeTest,
                         ::testing::Values(VolumeCase{0, 0}, VolumeCase{1, 1}, VolumeCase{1.7f, 1},
                                           VolumeCase{-0.2f, 0}, VolumeCase{std::nanf(""), 0.5f},
                                           VolumeCase{std::numeric_limits<float>::infinity(),
                                                      0.5f}));

TEST_F(AudioTest, AStoredVolumeOutOfRangeIsReadWithinIt) {
    // Written straight to the preferences, past SetVolume, so the limit has to be applied on
    // reading.
    Prefs::SetFloat("volume", 4);
    EXPECT_EQ(Audio::volume(), 1.0f);
}

TEST_F(AudioTest, WithoutADeviceNothingPlaysAndNothingBreaks) {
    ASSERT_FALSE(Audio::isOpen());
    Sound s;
    s.samples.assign(100, 0.5f);
    const VoiceId v = Audio::Play(s);
    // The invalid id is then passed on, as a caller that does not check it would do.
    EXPECT_FALSE(v.valid());
    Audio::SetGain(v, 0.5f);
    Audio::Stop(v);
    Audio::Close();
    EXPECT_EQ(Audio::driver(), "");
}

}  // namespace
}  // namespace engine
