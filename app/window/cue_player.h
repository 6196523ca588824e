#pragma once
// The window's speaker: the cues of a match (app/sound_cues.h) played over the sound card,
// heard from the main camera, with a crowd's murmur under the match while it runs. It
// opens the card in Open, making its effects then (not before: without a card they would
// never be heard), and gives it back in Close; without a card it stays silent and the game
// goes on.
//
//   app::CuePlayer speaker;
//   speaker.Open();                     // logs where the sound goes, or why there is none
//   ... after each world.Frame(): speaker.Frame();
//   speaker.Close();

#include <optional>

#include "app/sound_cues.h"
#include "engine/audio/audio.h"
#include "engine/audio/sound.h"
#include "engine/core/random.h"

namespace app {

class CuePlayer final : public CueSink {
  public:
    CuePlayer() = default;
    ~CuePlayer() override;
    CuePlayer(const CuePlayer&) = delete;
    CuePlayer& operator=(const CuePlayer&) = delete;

    void Open();
    void Close();
    // Looks at the game after a frame and plays what it heard.
    void Frame() { cues_.Frame(); }

    void Heard(const CueEvent& event) override;

  private:
    const engine::Sound& SoundOf(Effect effect) const;
    Ears Listener() const;

    struct Effects {
        engine::Sound whoosh, thud, blip, chime, tick, fanfare, murmur;
    };

    std::optional<Effects> effects_;
    SoundCues cues_{*this};
    engine::VoiceId bed_;
    // Its own: a draw from the shared source would change the match.
    engine::Prng variation_{0x5EED50D};
};

}  // namespace app
