// Colour markup, the HUD clock format, the clipboard, and the tween helpers on UI elements.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/clipboard.h"
#include "engine/ui/graphic.h"
#include "toolkit/core/korvel_plugins_extensions.h"
#include "toolkit/core/korvel_string_extensions.h"
#include "toolkit/core/tween_extensions.h"

namespace Korvel {
namespace {

using S = KorvelStringExtensions;
// Sixty of these make one second, so a count of frames divided by 60 gives the time a test lets
// pass.
constexpr float kFrame = 1.0f / 60.0f;

TEST(AddColor, WrapsTheTextInAColourTag) {
    EXPECT_EQ(S::AddColor("go", engine::Color::Green()), "<color=#00FF00>go</color>");
    // Leaving out the colour still produces a tag, with black in it.
    EXPECT_EQ(S::AddColor("plain"), "<color=#000000>plain</color>");
}

TEST(AddColor, ChannelsRoundHalfToEvenAndClamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        engine::Color color;
        const char* digits;
    };
    // Each channel is clamped to 0..1, multiplied by 255 and rounded: 0.5 gives 127.5, which goes
    // to the even 128, hex 80, and 0.2 gives 51, hex 33. 1.5 ends at FF, while -0.2 and NaN end at
    // 00. Alpha has no digits, so the colour with alpha 0 is written like any other.
    for (const Case& c :
         {Case{{1, 0, 0, 1}, "FF0000"}, Case{{1.5f, -0.2f, 0.5f, 1}, "FF0080"},
          Case{{0, 1, 1, 0}, "00FFFF"}, Case{{0.5f, 0.5f, 0.5f, 1}, "808080"},
          Case{{1, 0.92156863f, 0.015686275f, 1}, "FFEB04"}, Case{{nan, 0.2f, 1, 1}, "0033FF"},
          // 2.5 exactly after × 255: a half that goes down to the even 2
          Case{{0.00980392192f, 0, 0, 1}, "020000"}})
        EXPECT_EQ(S::AddColor("", c.color), std::string("<color=#") + c.digits + "></color>")
            << c.digits;
}

TEST(FormatMinutes, MinutesAndSecondsWithoutHours) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Fractions of a second are dropped, so 75.9 is 1 minute and 15 seconds, and 3600 stays at 60
    // minutes. For -30 the minutes are rounded down to -1 while the seconds keep their sign as
    // -30, and neither is padded.
    for (const Case& c :
         {Case{0, "00:00"}, Case{59.5f, "00:59"}, Case{61, "01:01"}, Case{75.9f, "01:15"},
          Case{600, "10:00"}, Case{3600, "60:00"}, Case{-30, "-1:-30"}})
        EXPECT_EQ(S::FormatMinutes(c.seconds), c.text) << c.seconds;
}

TEST(AddZero, PadsOnlyZeroToNine) {
    struct Case {
        int n;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "00"}, Case{9, "09"}, Case{10, "10"}, Case{-3, "-3"}, Case{42, "42"}})
        EXPECT_EQ(S::AddZero(c.n), c.text) << c.n;
}

TEST(CopyToClipboard, PutsTheTextOnTheClipboard) {
    S::CopyToClipboard("seed 1987");
    EXPECT_EQ(engine::Clipboard::GetText(), "seed 1987");
}

class TweenHelpers : public ::testing::Test {
  protected:
    void SetUp() override { engine::ResetEngine(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    engine::World& world = engine::World::Get();
};

TEST_F(TweenHelpers, DoCountReportsRisingStepsEndingOnItsTarget) {
    std::vector<float> seen;
    KorvelPluginsExtensions::DoCount(0, 100, 1, [&](float v) { seen.push_back(v); });
    EXPECT_TRUE(seen.empty());
    // Seventy frames are about 1.17 s, enough for the count of one second to finish. The strict
    // rise checked below also rules out a repeated report of the final value.
    Frames(70);
    ASSERT_GT(seen.size(), 10u);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << "step " << i;
    // Compared exactly, because the last report has to be the target itself and not a value close
    // to it.
    EXPECT_EQ(seen.back(), 100.0f);
}

TEST_F(TweenHelpers, DoCountWithoutACallbackStillRunsOut) {
    // Counts down from 5 to 1 with the default length and no callback to report to. Thirty frames
    // are half a second, so the default must be over by then.
    engine::Tween count = KorvelPluginsExtensions::DoCount(5, 1);
    Frames(30);
    EXPECT_FALSE(count.IsActive());
}

// Alpha starts at one half and the other channels at 1, so a fade that touched the wrong channel
// would show.
engine::Text& HalfWhiteText(engine::World& world) {
    auto& text = world.CreateObject("label").AddComponent<engine::Text>();
    text.color({1, 1, 1, 0.5f});
    return text;
}

TEST_F(TweenHelpers, DOFadeChangesOnlyTheAlpha) {
    engine::Text& text = HalfWhiteText(world);
    KorvelPluginsExtensions::DOFade(text, 0, 0.5f);
    // Ten frames are about 0.17 s of a 0.5 s fade, so alpha lies strictly between its ends. The
    // thirty after that pass the end.
    Frames(10);
    EXPECT_LT(text.color().a, 0.5f);
    EXPECT_GT(text.color().a, 0.0f);
    Frames(30);
    EXPECT_EQ(text.color(), (engine::Color{1, 1, 1, 0}));
}

TEST_F(TweenHelpers, KillingTheTextsTweensStopsDOFade) {
    engine::Text& text = HalfWhiteText(world);
    KorvelPluginsExtensions::DOFade(text, 0, 0.5f);
    Frames(5);
    // The fade is registered under the text's handle, and the return value is the number of tweens
    // killed. Killing leaves alpha where it was instead of jumping to the end.
    EXPECT_EQ(engine::TweenService::Get().KillTarget(text.handleId()), 1);
    const float stopped = text.color().a;
    Frames(40);
    EXPECT_EQ(text.color().a, stopped);
}

TEST_F(TweenHelpers, FadesOfDestroyedElementsWriteNothing) {
    engine::Text& text = HalfWhiteText(world);
    auto& group = world.CreateObject("panel").AddComponent<engine::CanvasGroup>();
    engine::Tween fade = KorvelPluginsExtensions::DOFade(text, 0, 0.5f);
    engine::Tween groupFade = TweenExtensions::DOFadeChange(group, 0, 0.5f);
    // Both fades have to be under way before their elements go. After the next frames the
    // references text and group must not be used, so only the tween handles are checked.
    Frames(2);
    engine::Destroy(text.gameObject());
    engine::Destroy(group.gameObject());
    Frames(40);  // AddressSanitizer watches the setters here
    EXPECT_FALSE(fade.IsActive());
    EXPECT_FALSE(groupFade.IsActive());
}

TEST_F(TweenHelpers, DOFadeChangeRunsTheGroupAlphaToItsEnd) {
    auto& group = world.CreateObject("panel").AddComponent<engine::CanvasGroup>();
    TweenExtensions::AlphaSetter(group, 0.2f);
    EXPECT_EQ(TweenExtensions::AlphaGetter(group), 0.2f);
    TweenExtensions::DOFadeChange(group, 1, 0.25f);
    Frames(5);
    EXPECT_GT(group.alpha(), 0.2f);
    EXPECT_LT(group.alpha(), 1.0f);
    // No target: killing the group's tweens does not reach it.
    EXPECT_EQ(engine::TweenService::Get().KillTarget(group.handleId()), 0);
    // With the five frames before, this makes 25 frames or about 0.42 s, past the 0.25 s of the
    // fade. Reaching 1 also shows that the attempted kill did not stop it.
    Frames(20);
    EXPECT_EQ(group.alpha(), 1.0f);
}

TEST_F(TweenHelpers, CallLaterWaitsHalfASecondByDefault) {
    int runs = 0;
    KorvelPluginsExtensions::CallLater([&] { ++runs; });
    // 0.4 s lies before the default delay of half a second, and the further 0.2 s brings the total
    // to 0.6 s.
    world.Simulate(0.4f);
    EXPECT_EQ(runs, 0);
    world.Simulate(0.2f);
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace Korvel
