/*
 * Turns the cues of a match into sounds on the card. Open starts the card and makes the effects;
 * after each frame cues_ calls Heard with what changed, and Heard has Voice choose the effect,
 * gain, pan and rate for the camera's place, then plays the matching sound. The murmur is the one
 * sound kept by its handle, bed_, from MatchStart to MatchEnd. Playing voices read the sounds in
 * effects_, so those must outlast the open card.
 */
#include "app/window/cue_player.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>

#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "game/guys/player_body.h"
#include "game/match/player_controller.h"

namespace app {

namespace {

constexpr float kBedGain = 0.25f;
constexpr float kBedFadeIn = 1.5f, kBedFadeOut = 2.5f;  // seconds
// A repeated effect at exactly the same pitch sounds like a machine: a few per cent either
// way, each time.
constexpr float kRateSpread = 0.05f;

}  // namespace

CuePlayer::~CuePlayer() {
    Close();
}

void CuePlayer::Open() {
    std::string error;
    if (!engine::Audio::Open(&error)) {
        engine::Log::Info("No sound: " + error);
        return;
    }
    // Made once and kept through Close, so a later Open reuses them. If the card has never opened
    // they stay absent and Heard does nothing.
    if (!effects_)
        effects_ = Effects{engine::synth::Whoosh(), engine::synth::Thud(), engine::synth::Blip(),
                           engine::synth::Chime(),  engine::synth::Tick(), engine::synth::Fanfare(),
                           engine::synth::Murmur()};
    engine::Log::Info("Sound through " + engine::Audio::driver() +
                      (engine::Audio::muted() ? " (muted)" : ""));
}

void CuePlayer::Close() {
    // The voices read this speaker's sounds: the card stops before they go.
    engine::Audio::Close();
    bed_ = {};
}

const engine::Sound& CuePlayer::SoundOf(Effect effect) const {
    // Static, since a reference to it is returned and must outlive the call.
    static const engine::Sound none;
    if (!effects_) return none;
    switch (effect) {
        case Effect::Whoosh:
            return effects_->whoosh;
        case Effect::Thud:
            return effects_->thud;
        case Effect::Blip:
            return effects_->blip;
        case Effect::Chime:
            return effects_->chime;
        case Effect::Tick:
            return effects_->tick;
        case Effect::Fanfare:
            return effects_->fanfare;
        case Effect::None:
            break;
    }
    return none;
}

Ears CuePlayer::Listener() const {
    Ears ears;
    const engine::Camera* camera = engine::Camera::main();
    // With no camera the defaults of Ears serve; with no player's guy only `near` keeps its
    // default.
    if (!camera) return ears;
    ears.position = camera->transform().position();
    ears.right = camera->transform().right();
    // Full loudness out to the player's guy, where the camera looks.
    if (const PlayerBody* player = PlayerController::Player.Get())
        ears.near = std::max(glm::length(player->transform().position() - ears.position), 1.0f);
    return ears;
}

void CuePlayer::Heard(const CueEvent& event) {
    if (!engine::Audio::isOpen() || !effects_) return;
    if (event.cue == Cue::MatchStart) {
        // A second start without an end between would otherwise lose the handle of a loop still
        // playing.
        engine::Audio::Stop(bed_);
        bed_ = engine::Audio::Play(effects_->murmur, {.gain = 0, .loop = true});
        engine::Audio::SetGain(bed_, kBedGain, kBedFadeIn);
        return;
    }
    if (event.cue == Cue::MatchEnd) {
        // No return after this: the end goes on to Voice like the other cues.
        engine::Audio::Stop(bed_, kBedFadeOut);
        bed_ = {};
    }
    Voicing v = Voice(event, Listener());
    if (v.effect == Effect::None) return;
    // Guys' moments only; the clocks and the match keep their pitch. A rate of 1 becomes 0.95 to
    // 1.05.
    if (event.guy) v.rate *= 1 + variation_.Range(-kRateSpread, kRateSpread);
    engine::Audio::Play(SoundOf(v.effect), {.gain = v.gain, .pan = v.pan, .rate = v.rate});
}

}  // namespace app
