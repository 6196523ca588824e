#pragma once
// Matches without a window: the whole flow of the scene, its graphs included, at fixed
// 1/60 s frames as fast as the machine runs them. One second after the scene starts the
// runner sends the start page the custom event "Start"; one second after a match's result
// shows it sends the result page "Next", which moves on to the next match. The player's guy
// is played by the autopilot (autopilot.h), the rivals by their own brain.
//
//   std::ostringstream trace;
//   app::HeadlessResult r = app::RunHeadless({.seed = 7, .matches = 2, .trace = &trace});
//
// A run starts from the same state every time, so the same seed gives the same matches:
// it seeds the shared random source, restarts the nickname cycle and plays on a fresh,
// private preference store (the stored level and best score of the device are neither read
// nor changed), and its analytics events go to `analytics` alone, never to the player's
// history in the data folder. It loads its scene into the world as it is; call it on a world
// without a scene of its own (a new process, or after engine::ResetEngine). When it returns, the
// scene's objects are destroyed (with their hooks) and every tween stopped, so the next run
// of the process starts where this one did once the engine is reset. It starts the engine
// if nobody has (engine::StartEngine); the content's types must be registered first
// (app::RegisterAllTypes).

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/play_choice.h"
#include "engine/core/math.h"

namespace engine {
class Transform;
class GameObject;
}  // namespace engine

namespace app {

struct Tape;
class TapeRecorder;

// Who plays the player's guy and presses the pages' buttons.
enum class Driver {
    Autopilot,  ///< the autopilot and the runner's presses; the run ends after `matches`
    Person,     ///< a person at the window: the scene's joystick and buttons; no end of its own
    Tape,       ///< a recorded run's input played back (`tape`), as its driver ran it
};

struct HeadlessOptions {
    uint64_t seed = 0;                  ///< the shared random source's seed
    int matches = 1;                    ///< [Limit: >= 1]
    std::ostream* trace = nullptr;      ///< JSON lines of match_trace.h; none written when null
    std::ostream* report = nullptr;     ///< each match's leaderboard and result texts; or null
    std::ostream* analytics = nullptr;  ///< the run's analytics events (analytics_run.h); or null
    // The scene, by asset path ("scenes/arena"); empty: the first scene of the build list.
    // The build list is read from "build" unless the world has one registered already.
    std::string scene;
    // Seconds from the start to the end of each match, replacing the level setting's
    // minutes (the level timer is set up again at the start); 0 keeps the setting's.
    float matchSeconds = 0;  ///< [Limit: >= 0]
    // The level to start at and the number of guys (play_choice.h); a refusal ends the run
    // before its first frame with status 2.
    PlayChoice play;

    // For a window that shows the run (the executable's --autoplay): the seconds of each
    // next frame (none: 1/60, which is what makes a seed repeat), and what to do after each
    // frame, such as drawing it; returning false ends the run there, as closing the window
    // does (status 0, with the matches played so far). Neither may change the simulation.
    std::function<float()> frameSeconds;
    std::function<bool()> afterFrame;

    Driver driver = Driver::Autopilot;
    // With Driver::Tape: the frames to play (each frame's seconds replace frameSeconds').
    // The run ends after its last frame, or earlier as its recorded run did. Not owned.
    const Tape* tape = nullptr;
    // Writes the run's input, frame by frame (input_tape.h); or null. Not owned.
    TapeRecorder* record = nullptr;
    // The run's own preference store (starting from `prefs`, a JSON object of key to
    // number or text); false plays on the process's store, as a person's window does.
    bool privatePrefs = true;
    std::string prefs = "{}";
};

struct LeaderboardRow {
    int place = 0;  ///< 1 for the best
    std::string name;
    int32_t score = 0;
    int32_t deaths = 0;
};

struct MatchResult {
    std::vector<LeaderboardRow> leaderboard;
    // The result view's texts: place ("No. 2"), score and best score.
    std::string ranking, score, bestScore;
    double startTime = 0, endTime = 0;  ///< game seconds since the run began
};

struct HeadlessResult {
    int status = 0;     ///< 0 when every match was played; the process exit status
    std::string error;  ///< why not, when status is not 0
    int matchesPlayed = 0;
    double seconds = 0;  ///< game seconds simulated
    uint64_t frames = 0;
    std::vector<MatchResult> matches;
};

HeadlessResult RunHeadless(const HeadlessOptions& options);

// The pause menu's "restart match": the scene loaded again (at the next frame), nothing of
// the match left to act, the game unpaused.
void RestartMatch();

// The path of an object from its scene's root, its names joined by "/"; and back (null
// when there is no such object).
std::string ObjectPath(const engine::Transform& t);
engine::GameObject* FindByPath(const std::string& path);

// The stick the scene's input manager hands the player's guy this frame; (0, 0) without
// one.
engine::Vector2 PlayerStick();

// A match's leaderboard and result texts as the executable prints them.
void PrintMatch(std::ostream& out, int number, const MatchResult& match);

}  // namespace app
