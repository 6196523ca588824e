// The swelling button: the scale it settles at after each run of pointer events, and the
// click's dip. The handlers are called as the event system would call them.

#include "toolkit/hud/ui_button_animate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/game_object.h"
#include "tests/toolkit/hud/hud_fixture.h"

namespace Korvel::hud_test {
namespace {

// Sends runs of pointer events straight to the button's handlers and reads the scale that results.
// Resting scale is 1, and 1.1 while the pointer is over the button; a click dips to 0.9 and
// returns to whichever of the two applies. Make has to come first, then Send and Frames alternate,
// so that an event can arrive while the swell from the one before is still running.
enum class Event { Enter, Exit, Click };

struct Case {
    const char* name;
    std::vector<Event> events;  // one every 0.1 s
    float endScale;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class ButtonAnimate : public HudTest, public ::testing::WithParamInterface<Case> {
  protected:
    // Runs one frame before handing the button out, so the events meet a component that has
    // already been through a frame.
    UIButtonAnimate& Make() {
        UIButtonAnimate& b = Object("Button").AddComponent<UIButtonAnimate>();
        Frames(1);
        return b;
    }
    static void Send(UIButtonAnimate& b, Event e) {
        // Made without an event system; the same bare event serves all three handlers.
        const engine::PointerEventData data(nullptr);
        switch (e) {
            case Event::Enter:
                b.OnPointerEnter(data);
                break;
            case Event::Exit:
                b.OnPointerExit(data);
                break;
            case Event::Click:
                b.OnPointerClick(data);
                break;
        }
    }
    static float Scale(const UIButtonAnimate& b) { return b.transform().localScale().x; }
};

TEST_P(ButtonAnimate, SettlesAtTheScaleThePointerLeavesItAt) {
    const Case& c = GetParam();
    UIButtonAnimate& b = Make();
    for (Event e : c.events) {
        Send(b, e);
        // 6 frames are 0.1 s, less than the 0.25 s of a swell and the 0.125 s down to the bottom
        // of a dip, so the next event interrupts the animation in progress.
        Frames(6);
    }
    // A full second lets whatever the last event started run out.
    Frames(60);
    EXPECT_FLOAT_EQ(Scale(b), c.endScale);
    EXPECT_EQ(b.transform().localScale(), engine::Vector3(c.endScale, c.endScale, c.endScale));
}

// The last enter or exit decides the end scale; a click, wherever it falls in the run, does not
// change it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonAnimate,
    ::testing::Values(
        Case{"over", {Event::Enter}, 1.1f}, Case{"overAndOff", {Event::Enter, Event::Exit}, 1},
        Case{"clickedWhileOver", {Event::Enter, Event::Click}, 1.1f},
        // A touch: the finger lifts, and so leaves, before the click comes.
        Case{"touchReleased", {Event::Enter, Event::Exit, Event::Click}, 1},
        Case{"clickedWithoutEntering", {Event::Click}, 1},
        // Left in the middle of the click's dip: the leave wins.
        Case{"leftDuringTheDip", {Event::Enter, Event::Click, Event::Exit}, 1},
        Case{"backOverAfterATouch", {Event::Enter, Event::Exit, Event::Click, Event::Enter}, 1.1f}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(ButtonAnimate, AClickDipsTo0Point9InHalfTheTimeThenSwellsBack) {
    UIButtonAnimate& b = Make();
    Send(b, Event::Enter);
    Frames(30);
    ASSERT_FLOAT_EQ(Scale(b), 1.1f);
    Send(b, Event::Click);
    // Starts at the swollen 1.1, and the strict comparison below keeps the first frame at the
    // lowest scale.
    float lowest = Scale(b);
    int lowestFrame = 0;
    for (int f = 1; f <= 30; ++f) {
        Frames(1);
        if (Scale(b) < lowest) {
            lowest = Scale(b);
            lowestFrame = f;
        }
    }
    EXPECT_FLOAT_EQ(lowest, 0.9f);
    // 0.125 s is 7.5 frames at 60 a second, so the bottom is seen at frame 8.
    EXPECT_EQ(lowestFrame, 8) << "0.125 s: half of the 0.25 s time, to the frame after";
    EXPECT_FLOAT_EQ(Scale(b), 1.1f);
    EXPECT_TRUE(b._enter);
}

TEST_F(ButtonAnimate, TheTimeSetsTheLengthOfEachSwell) {
    UIButtonAnimate& b = Make();
    b.time = 0.5f;
    Send(b, Event::Enter);
    // 15 frames would complete a swell of the default 0.25 s; with 0.5 s it is still under way and
    // needs the 15 below.
    Frames(15);
    EXPECT_LT(Scale(b), 1.1f);
    Frames(15);
    EXPECT_FLOAT_EQ(Scale(b), 1.1f);
}

}  // namespace
}  // namespace Korvel::hud_test
