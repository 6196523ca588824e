// The rebirth countdown: whole seconds rounded half to even, and the pop and fade of each
// new number.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/hud/timer_fixture.h"

namespace Korvel::hud_test {
namespace {

// Shows a chosen remaining time without counting.
struct ShownCount : UITimerCountView {
    void Show(float left) {
        timeHas = left;
        UpdateContent();
    }
};

using RebirthCountdown = TimerTest;

float Alpha(const UITimerView& view) {
    return view.text->color().a;
}

TEST_F(RebirthCountdown, RoundsToTheNearestSecondWithHalvesToTheEvenNeighbour) {
    ShownCount& view = MakeView<ShownCount>();
    struct Case {
        float left;
        const char* text;
    };
    for (const Case& c :
         {Case{4.5f, "4"}, Case{3.5f, "4"}, Case{2.5f, "2"}, Case{1.5f, "2"}, Case{0.5f, "0"},
          Case{4.49f, "4"}, Case{4.51f, "5"}, Case{5, "5"}, Case{0.2f, "0"}, Case{-0.01f, "0"}}) {
        view.Show(c.left);
        EXPECT_EQ(Label(view).text(), c.text) << c.left;
        EXPECT_EQ(view.perSecond, UITimerView::kRefreshInterval);
    }
}

TEST_F(RebirthCountdown, CountsFiveDownToZeroEachNumberShownOnceItsTimeRoundsToIt) {
    UITimerView& view = MakeView<UITimerCountView>();
    int ends = 0;
    view.SetUp(
        5, [&] { ++ends; }, false);
    std::vector<std::string> seen{Label(view).text()};
    int frames = 0;
    float before = view.timeHas;
    while (view.timeStart) {
        Frames(1);
        ++frames;
        const std::string& shown = Label(view).text();
        if (shown != seen.back()) {
            // The refresh shows the time of the frame before; a refresh comes every 0.2 s.
            const float number = std::stof(shown);
            EXPECT_LE(before, number + 0.5f) << shown;
            EXPECT_GT(before, number + 0.5f - 0.25f) << shown;
            seen.push_back(shown);
        }
        // "5" is shown without a pop: nothing moves until "4".
        if (seen.size() == 1) {
            EXPECT_FLOAT_EQ(Scale(view), 1);
            EXPECT_FLOAT_EQ(Alpha(view), 1);
        }
        before = view.timeHas;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    EXPECT_EQ(frames, 300);
    EXPECT_EQ(ends, 1);
}

TEST_F(RebirthCountdown, EachNewNumberPopsHoldsHalfASecondThenShrinksAndFades) {
    ShownCount& view = MakeView<ShownCount>();
    view.SetUp(5, {}, false);
    view.timeStart = false;  // only the numbers shown by hand change here
    Frames(1);
    view.Show(4.4f);

    struct Step {
        int frame;  // frames after the pop
        float alpha;
        float scale;
    };
    // Up to full in 0.1 s (it already is), held 0.5 s, then 0.3 s to transparent and half
    // size: 54 frames of 1/60 s in all.
    int at = 0;
    for (const Step& s :
         {Step{5, 1, 1}, Step{30, 1, 1}, Step{35, 1, 1}, Step{54, 0, 0.5f}, Step{90, 0, 0.5f}}) {
        Frames(s.frame - at);
        at = s.frame;
        EXPECT_NEAR(Alpha(view), s.alpha, 1e-4f) << "frame " << s.frame;
        EXPECT_NEAR(Scale(view), s.scale, 1e-4f) << "frame " << s.frame;
    }

    // The next number comes back from there to full in 0.1 s.
    view.Show(3.4f);
    EXPECT_EQ(Label(view).text(), "3");
    Frames(3);
    EXPECT_GT(Alpha(view), 0);
    EXPECT_LT(Alpha(view), 1);
    EXPECT_GT(Scale(view), 0.5f);
    EXPECT_LT(Scale(view), 1);
    Frames(3);
    EXPECT_FLOAT_EQ(Alpha(view), 1);
    EXPECT_FLOAT_EQ(Scale(view), 1);
}

TEST_F(RebirthCountdown, TheSameNumberAgainDoesNotPop) {
    ShownCount& view = MakeView<ShownCount>();
    view.SetUp(5, {}, false);
    view.timeStart = false;
    view.Show(4.4f);
    Frames(60);
    view.Show(4.2f);
    Frames(10);
    EXPECT_FLOAT_EQ(Alpha(view), 0);
    EXPECT_FLOAT_EQ(Scale(view), 0.5f);
}

}  // namespace
}  // namespace Korvel::hud_test
