#pragma once
// The sound card: SDL's default output device, fed by one Mixer (mixer.h) from SDL's audio
// thread. Nothing opens it but a run that asks (the window's); headless runs and tests
// never do, and every call below works without it: Play then plays nothing.
//
//   std::string error;
//   if (!engine::Audio::Open(&error)) engine::Log::Info("Silent: " + error);
//   engine::VoiceId v = engine::Audio::Play(chime, {.gain = 0.5f});
//   engine::Audio::SetMuted(!engine::Audio::muted());   // the mute key
//   engine::Audio::Close();
//
// The volume and mute are preferences ("volume": a float in [0, 1], "mute": 1 or 0), stored
// at once when set, whether a device is open or not, so a settings page can bind to them
// at any time and the next run starts as this one left them. An open device reads them
// when it opens and holds them until it closes, when it stores them again.

#include <string>

#include "engine/audio/mixer.h"
#include "engine/audio/sound.h"

namespace engine {

class Audio {
  public:
    static constexpr const char* kVolumeKey = "volume";
    static constexpr const char* kMuteKey = "mute";
    static constexpr float kDefaultVolume = 0.8f;

    // Opens the default output at the stored volume and mute. False with the reason in
    // `error` (no card, no driver: SDL_AUDIODRIVER=dummy gives a silent one), and the game
    // plays silent. Opening an open device does nothing.
    static bool Open(std::string* error);
    // Stops the output; the voices are dropped.
    static void Close();
    static bool isOpen();
    // SDL's name of the driver in use ("pulseaudio", "alsa", "dummy"), or empty.
    static std::string driver();

    // The mixer's calls, under the device's lock; a sound must outlive its voices, and so
    // the device, or be stopped first.
    static VoiceId Play(const Sound& sound, const PlayParams& params = {});
    static void Stop(VoiceId voice, float seconds = Mixer::kRampSeconds);
    static void SetGain(VoiceId voice, float gain, float seconds = Mixer::kRampSeconds);

    // [Limit: 0 .. 1]; a value outside is clamped, one not finite ignored.
    static float volume();
    static void SetVolume(float volume);
    static bool muted();
    static void SetMuted(bool on);
};

}  // namespace engine
