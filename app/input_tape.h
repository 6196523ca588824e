#pragma once
// A run's input, frame by frame, so that the run can be played again exactly (--record,
// --replay). JSON lines: the first holds the run's settings, each next one a frame:
//
//   {"tape":"knockhaul input","version":"0.1.0","seed":7,"matches":2,"matchSeconds":0,
//    "level":"","guys":0,"driver":"autopilot","prefs":{}}
//   {"f":0,"dt":0.016666668,"stick":[0,0]}
//   {"f":60,"dt":0.016666668,"stick":[0,0],"send":[["StartPage","Start"]]}
//   {"f":95,"dt":0.017,"stick":[0.7071068,-0.7071068],"jump":true}
//   {"f":700,"dt":0.016,"stick":[0,0],"click":["UIMapNew/ResultPage/Panel/NextButton"]}
//   {"f":900,"dt":0.016,"stick":[0,0],"pause":true}
//
// "driver" is who played the player's guy: "autopilot" (a headless or --autoplay run, whose
// matches end the run after "matches") or "person" (a window, until it closed). "prefs" are
// the stored preferences the run started from (a headless run's own store starts empty).
// A frame has the seconds it stepped ("dt"), the stick the input manager handed the
// player's guy ("stick": horizontal, vertical), and only when they happened: "jump" (Space
// went down at its input step), "send" (custom events the run pressed on a page: [page,
// event]), "click" (buttons clicked, by their object's path from the scene's root),
// "pause" (the window paused or resumed after the frame) and "restart" (the pause menu's
// restart, after the frame). Numbers are written so that they read back to the same
// float.

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/output_file.h"
#include "app/play_choice.h"
#include "engine/core/math.h"

namespace app {

struct TapeFrame {
    float dt = 1.0f / 60.0f;
    engine::Vector2 stick{0, 0};
    bool jump = false;
    std::vector<std::pair<std::string, std::string>> sends;  ///< page, custom event
    std::vector<std::string> clicks;                         ///< button paths
    std::optional<bool> pause;
    bool restart = false;
};

struct TapeHeader {
    std::string version;
    uint64_t seed = 0;
    int matches = 1;
    float matchSeconds = 0;
    PlayChoice play;
    bool person = false;       ///< "driver": "person" rather than "autopilot"
    std::string prefs = "{}";  ///< a JSON object of key to number or text
};

struct Tape {
    TapeHeader header;
    std::vector<TapeFrame> frames;
};

// The process's stored preferences as a tape's "prefs": what a person's window starts from.
std::string StoredPrefsJson();

// Reads a whole tape. Refusals (std::nullopt, with `error` set) name the file and, for a
// broken line, its number and what was expected there; a tape of another version than
// `version` is refused naming both.
std::optional<Tape> ReadTape(const std::string& path, const std::string& version,
                             std::string& error);

// Writes a tape as the run goes. A frame's line is written when the next frame begins (or
// at Close), so what happens after a frame (a pause, a restart) still joins it.
class TapeRecorder {
  public:
    // Creates the file (refused as OutputFile refuses) and writes the header.
    bool Open(const std::string& path, const TapeHeader& header);
    const std::string& error() const { return file_.error(); }
    bool ok() const { return file_.ok(); }

    // The frame about to be stepped; the one before is written out.
    void BeginFrame();
    // What the frame stepped and handed the player's guy; called after it.
    void Input(float dt, engine::Vector2 stick, bool jump);
    void Send(const std::string& page, const std::string& event);
    void Click(const std::string& path);
    void Pause(bool on);
    void Restart();
    bool Flush();
    // Writes the last frame and closes the file; false with error() when anything failed.
    bool Close();

  private:
    void WriteFrame();

    OutputFile file_;
    bool open_ = false;
    int64_t frame_ = -1;  // the frame being gathered; -1 before the first
    TapeFrame pending_;
};

}  // namespace app
