#pragma once
// What a player hears, as cues: the moments of a match worth a sound, found by looking at
// the game after each frame, and told to a sink that plays them (the window's, over the
// sound card) or records them (a test's).
//
//   class Speaker : public app::CueSink { void Heard(const app::CueEvent& e) override; };
//   Speaker speaker;
//   app::SoundCues cues(speaker);
//   ... after each world.Frame(): cues.Frame();
//
//   Rush        a guy leaps at a rival (its switch to RushAt)
//   KnockDown   a standing guy falls (Idle, RushAt or Drag to Faint, or straight to Drop)
//   PickUp      a guy takes a fainted one by the feet (its switch to Drag)
//   Delivery    a body is dropped into a score hole (the carried guy's switch to Dead)
//   Countdown   each new second of the player's rebirth countdown, from its first
//   ClockTick   each new second the level timer shows in its last seconds
//   MatchStart  the match runs (the hub's GameType true)
//   MatchEnd    the match is over (GameType false; a scene left mid-match is not heard)
//
// It only reads: the game's one-listener hooks stay the trace's, no singleton is made
// where there is none, nothing random is drawn, so a match plays the same with it. The
// match's start and end come from the hub, whose events take any number of listeners; a
// guy's moments are seen once a frame, as the frame left it: a guy that rushes and is
// knocked down within one frame is heard falling only. They are heard while a match runs;
// the end's passage of every guy to Wait is not.

#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "game/guys/guy_state_types.h"

class PlayerBody;
namespace Korvel {
class UITimerView;
}  // namespace Korvel

namespace app {

enum class Cue { Rush, KnockDown, PickUp, Delivery, Countdown, ClockTick, MatchStart, MatchEnd };

struct CueEvent {
    Cue cue = Cue::Rush;
    // The guy it happened to (the carrier for a pick-up and a delivery), for the guy
    // moments; null for the clocks and the match. Valid during the call only.
    const PlayerBody* guy = nullptr;
    engine::Vector3 position{0, 0, 0};  ///< where the guy stood, world units
    bool own = false;                   ///< it happened to the player's own guy
    int seconds = 0;                    ///< the clocks: the seconds shown
};

class CueSink {
  public:
    virtual ~CueSink() = default;
    virtual void Heard(const CueEvent& event) = 0;
};

// How a cue sounds: which of the synthesised effects, how loud, where and how fast.
enum class Effect { None, Whoosh, Thud, Blip, Chime, Tick, Fanfare };

struct Voicing {
    Effect effect = Effect::None;
    float gain = 0;  ///< [Limit: 0 .. 1]
    float pan = 0;   ///< [Limit: -1 .. 1], -1 the left
    float rate = 1;  ///< playback speed, and pitch
};

// Where the sounds are heard from: the camera, and the distance within which a guy's
// moment is heard at its full loudness (about the camera's distance to the player's guy).
struct Ears {
    engine::Vector3 position{0, 0, 0};
    engine::Vector3 right{1, 0, 0};  ///< the picture's right, unit length
    float near = 20;                 ///< world units [Limit: > 0]
};

// A cue as a sound: a rival's moment quieter than the player's own, one beyond `near`
// quieter with its distance (down to a third), each panned by where it stands across the
// picture; the clocks and the match in the middle. MatchStart has no effect of its own
// (the window's speaker starts its crowd loop on it).
Voicing Voice(const CueEvent& event, const Ears& ears);

class SoundCues {
  public:
    explicit SoundCues(CueSink& sink);
    ~SoundCues();
    SoundCues(const SoundCues&) = delete;
    SoundCues& operator=(const SoundCues&) = delete;

    // Compares the game now with the last call and tells the sink what changed.
    void Frame();

  private:
    struct Guy {
        engine::Ref<PlayerBody> body;
        PlayerStateType state = PlayerStateType::Wait;  // as the last call saw it
    };
    // A countdown as last seen: whether it ran and the text it showed.
    struct Clock {
        bool running = false;
        std::string shown;
    };

    void GameType(bool running);
    void Guys(bool running);
    void Changed(PlayerBody& body, PlayerStateType from, PlayerStateType to);
    void See(Clock& clock, const Korvel::UITimerView* view, Cue cue, bool lastSecondsOnly);
    void Tell(Cue cue, const PlayerBody* guy, int seconds = 0);

    CueSink& sink_;
    std::vector<Guy> guys_;
    std::vector<bool> matchChanges_;  // the hub's GameType since the last frame
    bool running_ = false;
    Clock level_, rebirth_;
};

}  // namespace app
