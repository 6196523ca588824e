#pragma once
// The level timer: counts seconds down in game time, shows what is left as "MM:SS", pulses
// the text on each change of it in the last `lastSecond` seconds, and calls its end
// callback once at zero. It tells the graphs on its own object when it shows and hides,
// through the custom event "Show" with one bool.
//
// It only advances while its object is active and the game time runs: a deactivated view
// stands still, keeps `timeStart` set and never ends until it is active again; with the
// time scale at 0 neither happens either. The text keeps its last shown value at the end.
//
// UITimerCountView (ui_timer_count_view.h) shows whole seconds instead, through the one
// virtual operation, UpdateContent.

#include <cstdint>
#include <functional>

#include "engine/core/handle.h"
#include "engine/scene/component.h"

namespace engine {
class Text;
}

namespace Korvel {

class UITimerView : public engine::Component {
  public:
    static constexpr float kRefreshInterval = 0.2f;  ///< s between refreshes of the text

    // -- set in the editor --
    engine::Ref<engine::Text> text;  ///< where the time is shown; required by SetUp
    float lastSecond = 10;           ///< s left at or below which a changed text pulses

    // -- at run time --
    bool timeStart = false;         ///< the countdown is running
    float timeTotal = 0;            ///< s, the length given to SetUp
    float timeLose = 0;             ///< s of game time since SetUp
    float timeHas = 0;              ///< s left: timeTotal - timeLose, updated every frame
    float perSecond = 0.2f;         ///< s until the next refresh of the text
    std::function<void()> EndCall;  ///< called once when the countdown reaches zero

    // Starts (or restarts) the countdown with `total` seconds; a previous callback is
    // dropped without being called. `format` true shows the first value through
    // UpdateContent; false shows the integer part of `total` and leaves perSecond alone.
    // Puts the text back at full size and opacity and sends "Show" true.
    void SetUp(float total, std::function<void()> callback = {}, bool format = true);
    // Stops the countdown, sends "Show" false, then calls EndCall.
    void TimeEnd();

    void Update() override;
    void Fields(engine::FieldVisitor& v) override;

  protected:
    // Refreshes the text from timeHas (pulsing when it changes in the last seconds) and
    // rearms perSecond.
    virtual void UpdateContent();
    // The text, or an error naming this view when the scene left it unset.
    engine::Text& Label() const;

  private:
    // Stops the text's running scale tweens where they are, then to 1.2 in 0.1 s and back
    // to 1 in 0.25 s.
    void Pressing();

    // Seconds since SetUp, summed in double: a float sum of frame times drifts past whole
    // frames over a three-minute match at 90 Hz and above (six frames late at 144 Hz), and
    // the end would land on the wrong frame.
    double elapsed_ = 0;
    // The frame of the last SetUp. Set up during a frame, before this view's update, the
    // countdown starts at that frame's time, whose delta had passed before it began: that
    // update counts nothing, or a three-minute match would end a frame short of 180 s.
    uint64_t setUpFrame_ = UINT64_MAX;
};

}  // namespace Korvel
