#include "engine/audio/audio.h"

// A callback rather than SDL_QueueAudio: the mixer then runs exactly when the card needs
// the next buffer, so a sound starts within one buffer of Play (512 frames, about 11 ms)
// however the game's frames fall, and a stalled frame does not starve the card. SDL holds
// the device lock around the callback; the main thread takes it for each call, briefly.
//
// The format asked for is what the mixer makes (float stereo at kSampleRate) and changes
// are not allowed: SDL converts to whatever the card wants.
//
// While open, the device holds the volume and mute, read from the preferences when it
// opens; each change is stored at once and the last again when it closes. A run may play
// on a preference store of its own for a while (the window's autoplay plays on a headless
// run's private one): a change made meanwhile then still reaches the user's store, and the
// sound does not jump to what the other store says.

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/prefs.h"

namespace engine {

namespace {

constexpr int kBufferFrames = 512;

struct Device {
    SDL_AudioDeviceID id = 0;
    Mixer mixer;
    bool subsystem = false;  // this device started SDL's audio, and stops it
};

std::unique_ptr<Device> device;

void Fill(void* user, Uint8* stream, int bytes) {
    auto* d = static_cast<Device*>(user);
    d->mixer.Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

float StoredVolume() {
    const float v = Prefs::GetFloat(Audio::kVolumeKey, Audio::kDefaultVolume);
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : Audio::kDefaultVolume;
}

bool StoredMuted() {
    return Prefs::GetInt(Audio::kMuteKey, 0) != 0;
}

// Written only for a change: a slider sets the volume on every move.
void StoreVolume(float v) {
    if (!Prefs::HasKey(Audio::kVolumeKey) || Prefs::GetFloat(Audio::kVolumeKey, -1) != v)
        Prefs::SetFloat(Audio::kVolumeKey, v);
}

void StoreMuted(bool on) {
    if (!Prefs::HasKey(Audio::kMuteKey) || StoredMuted() != on)
        Prefs::SetInt(Audio::kMuteKey, on ? 1 : 0);
}

// Holds the device's lock for a call from the main thread.
class Locked {
  public:
    Locked() : d_(device.get()) {
        if (d_) SDL_LockAudioDevice(d_->id);
    }
    ~Locked() {
        if (d_) SDL_UnlockAudioDevice(d_->id);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    Mixer* mixer() const { return d_ ? &d_->mixer : nullptr; }

  private:
    Device* d_;
};

}  // namespace

bool Audio::Open(std::string* error) {
    if (device) return true;
    auto d = std::make_unique<Device>();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = SDL_GetError();
            return false;
        }
        d->subsystem = true;
    }
    // Without a card, ALSA's open fills the terminal with its configuration errors before it
    // fails; its count of devices says the same quietly. (-1 is a driver that cannot count.)
    if (SDL_GetNumAudioDevices(0) == 0) {
        const char* driver = SDL_GetCurrentAudioDriver();
        if (error) *error = std::string("no output device (") + (driver ? driver : "?") + ")";
        if (d->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    d->mixer.volume(StoredVolume());
    d->mixer.muted(StoredMuted());
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = Fill;
    want.userdata = d.get();
    SDL_AudioSpec have{};
    d->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (d->id == 0) {
        if (error) *error = SDL_GetError();
        if (d->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device = std::move(d);
    SDL_PauseAudioDevice(device->id, 0);
    return true;
}

void Audio::Close() {
    if (!device) return;
    // After this no callback runs, so the mixer and the sounds it reads may go.
    SDL_CloseAudioDevice(device->id);
    if (device->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    StoreVolume(device->mixer.volume());
    StoreMuted(device->mixer.muted());
    device.reset();
}

bool Audio::isOpen() {
    return device != nullptr;
}

std::string Audio::driver() {
    const char* name = device ? SDL_GetCurrentAudioDriver() : nullptr;
    return name ? name : "";
}

VoiceId Audio::Play(const Sound& sound, const PlayParams& params) {
    Locked lock;
    return lock.mixer() ? lock.mixer()->Play(sound, params) : VoiceId{};
}

void Audio::Stop(VoiceId voice, float seconds) {
    Locked lock;
    if (Mixer* m = lock.mixer()) m->Stop(voice, seconds);
}

void Audio::SetGain(VoiceId voice, float gain, float seconds) {
    Locked lock;
    if (Mixer* m = lock.mixer()) m->SetGain(voice, gain, seconds);
}

float Audio::volume() {
    return device ? device->mixer.volume() : StoredVolume();
}

void Audio::SetVolume(float v) {
    if (!std::isfinite(v)) return;
    v = std::clamp(v, 0.0f, 1.0f);
    StoreVolume(v);
    Locked lock;
    if (Mixer* m = lock.mixer()) m->volume(v);
}

bool Audio::muted() {
    return device ? device->mixer.muted() : StoredMuted();
}

void Audio::SetMuted(bool on) {
    StoreMuted(on);
    Locked lock;
    if (Mixer* m = lock.mixer()) m->muted(on);
}

}  // namespace engine
