#pragma once
// The game in a window: the scene's whole flow drawn in 3D, played by a person with mouse,
// touch, keyboard or gamepad, or, with `autoplay`, by the headless run's autopilot and page
// presses, so that with `fixedFrames` a seed plays exactly its headless match (drawing never
// changes the simulation).
//
//   app::WindowRunOptions o;
//   o.seed = 7; o.autoplay = true; o.fixedFrames = true;
//   int status = app::RunWindowed(o, std::cout, std::cerr);
//
// Keys: Esc pauses (the game pauses too when the window loses focus), F11 or Alt+Enter
// toggles fullscreen, F12 saves a screenshot, F3 shows the debug overlay, M mutes or unmutes
// the sound (kept with the volume in the preferences, engine/audio/audio.h). The window's size,
// position, fullscreen and vsync are kept in the preferences ("windowWidth", "windowHeight",
// "windowX", "windowY", "fullscreen", "vsync"); the options override them for one run.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/play_choice.h"

namespace app {

struct Tape;
class TapeRecorder;

struct WindowRunOptions {
    uint64_t seed = 0;
    bool autoplay = false;          ///< the autopilot and the page presses of a headless run play
    bool fixedFrames = false;       ///< every frame steps exactly 1/60 s, whatever the clock says
    int matches = 1;                ///< with autoplay: how many matches, then the run ends
    float matchSeconds = 0;         ///< with autoplay: each match's length, 0: the level's
    std::ostream* trace = nullptr;  ///< the run's trace (match_trace.h)
    // Writes the run's input, a person's or the autopilot's (input_tape.h); or null.
    TapeRecorder* record = nullptr;
    // A recorded run played back in the window (no input of its own, as with autoplay);
    // or null. Its settings replace seed, matches, matchSeconds and play.
    const Tape* tape = nullptr;
    PlayChoice play;  ///< the level to start at, the number of guys
    // For this run only, over the stored settings; 0 / none keeps them.
    int width = 0, height = 0;
    std::optional<bool> fullscreen;
    // Game times (seconds since the run began) at which to save a screenshot, and where.
    std::vector<double> screenshotAt;
    std::filesystem::path screenshotDir;
    // After each presented frame, with the frames presented so far (tests push SDL events
    // and look at the game here); returning false ends the run as closing the window does.
    std::function<bool(int frame)> onFrame;
};

// Whether a window can open here: a display, or a video driver the environment names
// (SDL_VIDEODRIVER=offscreen on a machine without one).
bool WindowAvailable();

// Plays until the window is closed, Quit is chosen, or the autoplayed matches are over.
// Returns the process's exit status: 0, 1 when the scene's flow or content broke (the
// reason on `err`), 2 when no window could open or `play` was refused.
int RunWindowed(const WindowRunOptions& options, std::ostream& out, std::ostream& err);

// A sandbox (app/sandbox.h) in a window: its scene and script at fixed 1/60 s frames, each
// shown as it is stepped (so in real time on a 60 Hz display with vsync), printing the same
// lines as headless. Of `options`, the window's size, fullscreen, screenshots and onFrame
// count; nobody plays, so keys and a lost focus never pause it. RunSandbox's exit status,
// or 2 when no window could open.
int RunSandboxWindowed(const std::string& name, float seconds, const WindowRunOptions& options,
                       std::ostream& out, std::ostream& err);

}  // namespace app
