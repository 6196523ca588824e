// What the level timer and the rebirth countdown share: freezing, "Show", a zero length,
// and the text put back at full size and opacity.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "tests/toolkit/hud/timer_fixture.h"

namespace Korvel::hud_test {
namespace {

struct Kind {
    const char* name;
    bool count;  // the rebirth countdown, else the level timer
};
constexpr Kind kinds[] = {{"level timer", false}, {"rebirth countdown", true}};

// GoogleTest runs SetUp once per test, while these tests loop over both kinds, so each pass has to
// reset the world itself. A view returned earlier must not be used after the next Fresh.
class Views : public TimerTest {
  protected:
    // A fresh world for each kind of view.
    UITimerView& Fresh(const Kind& kind) {
        TearDown();
        SetUp();
        if (kind.count) return MakeView<UITimerCountView>();
        return MakeView<UITimerView>();
    }
};

TEST_F(Views, StandStillAndNeverEndWhileTimeIsFrozenOrTheViewIsSwitchedOff) {
    struct Freeze {
        const char* name;
        std::function<void(UITimerView&)> on, off;
    };
    const Freeze freezes[] = {
        {"time scale 0", [](UITimerView&) { engine::Time::timeScale(0); },
         [](UITimerView&) { engine::Time::timeScale(1); }},
        {"object inactive", [](UITimerView& v) { v.gameObject().SetActive(false); },
         [](UITimerView& v) { v.gameObject().SetActive(true); }},
    };
    for (const Kind& kind : kinds) {
        for (const Freeze& freeze : freezes) {
            SCOPED_TRACE(std::string(kind.name) + ", " + freeze.name);
            UITimerView& view = Fresh(kind);
            int ends = 0;
            view.SetUp(
                2, [&] { ++ends; }, false);
            Frames(30);
            const std::string shown = Label(view).text();
            const float lost = view.timeLose;

            freeze.on(view);
            // Time that passes while frozen must leave the view as it was: timeStart stays true,
            // so it is paused rather than stopped, and neither timeLose nor the label moves.
            world.Simulate(10);
            EXPECT_EQ(ends, 0);
            EXPECT_TRUE(view.timeStart);
            EXPECT_EQ(view.timeLose, lost);
            EXPECT_EQ(Label(view).text(), shown);
            EXPECT_EQ(shows, std::vector<bool>{true});

            freeze.off(view);
            // The length is 2 s, or 120 frames of 1/60 s. 30 ran before the freeze and 89 run
            // here, 119 together, so the next frame is the one that ends it. Frozen time counted
            // by mistake would bring the end forward.
            Frames(89);
            EXPECT_EQ(ends, 0);
            Frames(1);
            EXPECT_EQ(ends, 1);
            EXPECT_EQ(shows, (std::vector<bool>{true, false}));
        }
    }
}

TEST_F(Views, AZeroLengthEndsInTheNextFrameOnce) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        UITimerView& view = Fresh(kind);
        int ends = 0;
        view.SetUp(0, [&] { ++ends; });
        // SetUp must not call the end callback itself, even when there is nothing to count.
        EXPECT_EQ(ends, 0);
        EXPECT_EQ(shows, std::vector<bool>{true});
        Frames(1);
        EXPECT_EQ(ends, 1);
        Frames(30);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(shows, (std::vector<bool>{true, false}));
    }
}

TEST_F(Views, SetUpBringsTheTextBackToFullSizeAndOpacityKeepingItsColour) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        UITimerView& view = Fresh(kind);
        // Red, green and blue differ from one another, so a colour replaced by a default shows up.
        // Alpha 0 and half scale are what SetUp has to undo.
        Label(view).color({0.2f, 0.4f, 0.6f, 0});
        Label(view).transform().localScale({0.5f, 0.5f, 0.5f});
        view.SetUp(5, {}, false);
        EXPECT_EQ(Label(view).color(), (engine::Color{0.2f, 0.4f, 0.6f, 1}));
        EXPECT_FLOAT_EQ(Scale(view), 1);
        Frames(1);
        EXPECT_FLOAT_EQ(Scale(view), 1);
    }
}

TEST_F(Views, WithoutFormattingTheFirstTextIsTheWholePartOfTheLength) {
    struct Case {
        float total;
        const char* text;
    };
    for (const Kind& kind : kinds) {
        // The fraction is dropped, not rounded: 5.9 gives "5" and 0.4 gives "0". 180 stays in
        // seconds instead of becoming minutes.
        for (const Case& c : {Case{5, "5"}, Case{5.9f, "5"}, Case{0.4f, "0"}, Case{180, "180"}}) {
            SCOPED_TRACE(std::string(kind.name) + " " + c.text);
            UITimerView& view = Fresh(kind);
            // An unformatted SetUp must leave the caller's interval alone, whereas the formatted
            // one below sets kRefreshInterval on the level timer.
            view.perSecond = 0.07f;
            view.SetUp(c.total, {}, false);
            EXPECT_EQ(Label(view).text(), c.text);
            EXPECT_EQ(view.perSecond, 0.07f);
        }
    }
}

TEST_F(Views, FormattedTheFirstTextIsTheViewsOwnDisplay) {
    UITimerView& level = Fresh(kinds[0]);
    level.SetUp(75.9f);
    // 75.9 loses its fraction, and 75 = 1 * 60 + 15.
    EXPECT_EQ(Label(level).text(), "01:15");
    EXPECT_EQ(level.perSecond, UITimerView::kRefreshInterval);
    UITimerView& rebirth = Fresh(kinds[1]);
    rebirth.SetUp(4.5f);
    EXPECT_EQ(Label(rebirth).text(), "4");
}

}  // namespace
}  // namespace Korvel::hud_test
