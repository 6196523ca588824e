// The level timer: its end, its clock text, its pulse, its freezes and its "Show" events.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/content_build.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_types.h"
#include "tests/toolkit/hud/timer_fixture.h"
#include "toolkit/hud/hud_types.h"
#include "toolkit/hud/scale_tween.h"

namespace Korvel::hud_test {
namespace {

using LevelTimer = TimerTest;

// Seconds of an "MM:SS" text.
int Seconds(const std::string& clock) {
    // Cuts at fixed positions, so it needs two digits on each side of the colon: "02:59" gives 2 *
    // 60 + 59 = 179. A caller checks the length of the text first.
    return std::stoi(clock.substr(0, 2)) * 60 + std::stoi(clock.substr(3, 2));
}

TEST_F(LevelTimer, EndsOnceInTheFrameItsLengthHasElapsed) {
    UITimerView& view = MakeView();
    int ends = 0;
    view.SetUp(180, [&] { ++ends; });

    // 180 s at 60 frames a second are 10800 frames, and these are 10799 of them, so the single
    // frame that follows has to be the one that ends the count.
    Frames(179 * 60 + 59);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(view.timeStart);
    Frames(1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(view.timeStart);
    world.Simulate(5);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Label(view).text(), "00:00");
    EXPECT_EQ(shows, (std::vector<bool>{true, false}));
}

// Runs a hook once from inside a frame.
struct Caller : engine::Component {
    std::function<void()> onUpdate, onLateUpdate;
    void Update() override {
        // The member is emptied before the call, so a hook runs in one update alone, and the
        // function being run is held by the local `f`, not by the member.
        if (auto f = std::exchange(onUpdate, nullptr)) f();
    }
    void LateUpdate() override {
        if (auto f = std::exchange(onLateUpdate, nullptr)) f();
    }
};

// Where the match flow may start the timer: the start comes from a graph, inside some
// component's update, before or after the view's own.
struct SetUpPlace {
    const char* name;
    bool beforeTheView;                   // the caller updates before the view does
    // A pointer to member lets each case of the table pick the hook that makes the call. When it
    // is null, `beforeTheView` plays no part.
    std::function<void()> Caller::*hook;  // none: between frames
    friend void PrintTo(const SetUpPlace& p, std::ostream* os) { *os << p.name; }
};

class LevelTimerSetUp : public TimerTest, public ::testing::WithParamInterface<SetUpPlace> {};

TEST_P(LevelTimerSetUp, EndsExactlyItsLengthAfterTheFrameItWasSetUpIn) {
    // One caller is created on either side of the view, so that one updates before it and the
    // other after it. The test rests on components being updated in the order they were created.
    Caller& early = world.CreateObject("Early").AddComponent<Caller>();
    UITimerView& view = MakeView();
    Caller& late = world.CreateObject("Late").AddComponent<Caller>();
    Frames(1);
    uint64_t setUpFrame = 0, endFrame = 0;
    int ends = 0;
    const auto setUp = [&] {
        setUpFrame = engine::Time::frameCount();
        view.SetUp(180, [&] {
            ++ends;
            endFrame = engine::Time::frameCount();
        });
    };
    const SetUpPlace& place = GetParam();
    // With a hook the set-up is merely stored here and runs inside the first of the frames below;
    // without one it runs at once, between frames. The locals it captures by reference outlive
    // those frames.
    if (place.hook)
        ((place.beforeTheView ? early : late).*place.hook) = setUp;
    else
        setUp();
    // The ten frames beyond 10800 leave room for a set-up that happens inside the first of them,
    // and would also show a second end.
    Frames(180 * 60 + 10);
    EXPECT_EQ(ends, 1);
    // The frame of the set-up itself must not count, wherever in the frame it came. Set up between
    // frames at frame N, the end falls in N + 10800; set up by a hook in frame N + 1, it falls in
    // N + 10801. The difference is the same.
    EXPECT_EQ(endFrame - setUpFrame, 180u * 60u) << "frames of 1/60 s from the set-up's";
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelTimerSetUp,
                         ::testing::Values(SetUpPlace{"BetweenFrames", false, nullptr},
                                           SetUpPlace{"AnEarlierUpdate", true, &Caller::onUpdate},
                                           SetUpPlace{"ALaterUpdate", false, &Caller::onUpdate},
                                           SetUpPlace{"ALateUpdate", false, &Caller::onLateUpdate}),
                         [](const ::testing::TestParamInfo<SetUpPlace>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LevelTimer, ShowsTheRemainderAsMinutesAndSecondsAFifthOfASecondBehind) {
    UITimerView& view = MakeView();
    view.SetUp(180);
    EXPECT_EQ(Label(view).text(), "03:00");
    Frames(12);
    EXPECT_EQ(Label(view).text(), "03:00");
    Frames(1);  // the first refresh: 179.8 s left the frame before
    EXPECT_EQ(Label(view).text(), "02:59");

    // Thirteen frames have already run, so the count goes on at 14. The remainder is worked out
    // anew from the frame number each time, so rounding errors do not add up over the 10800
    // frames.
    for (int frame = 14; view.timeStart; ++frame) {
        Frames(1);
        const std::string& shown = Label(view).text();
        ASSERT_EQ(shown.size(), 5u) << shown;
        const double left = 180 - frame * static_cast<double>(kFrame);
        // Refreshed every 0.2 s (13 frames) with the time of the frame before.
        EXPECT_GE(Seconds(shown), std::floor(std::max(left, 0.0))) << "frame " << frame;
        // A text refreshed in frame f shows the time of frame f - 1 and stands until frame f + 12,
        // so it is at most 13 frames, or about 0.217 s, old. The 0.25 s allowed covers that, with
        // some room for rounding.
        EXPECT_LE(Seconds(shown), std::floor(left + 0.25)) << "frame " << frame;
    }
}

TEST_F(LevelTimer, PulsesOnEachChangeOfTheTextInTheLastTenSeconds) {
    UITimerView& view = MakeView();
    view.SetUp(12);
    std::vector<std::string> pulsed, still;
    std::string last = Label(view).text();
    while (view.timeStart) {
        Frames(1);
        if (Label(view).text() == last) continue;
        // The new text is noted before the extra frame runs, so one change is sorted once. "00:10"
        // comes up with between 10 and 11 s left, outside the last ten seconds, and so lands in
        // `still`.
        last = Label(view).text();
        // A pulse made in this frame's update first moves in the next frame's tweens.
        Frames(1);
        (Scale(view) > 1 ? pulsed : still).push_back(last);
    }
    // 00:10 first shows while more than 10 s remain.
    EXPECT_EQ(still, (std::vector<std::string>{"00:11", "00:10"}));
    EXPECT_EQ(pulsed, (std::vector<std::string>{"00:09", "00:08", "00:07", "00:06", "00:05",
                                                "00:04", "00:03", "00:02", "00:01", "00:00"}));
}

TEST_F(LevelTimer, APulseGoesTo1Point2In0Point1SecondsAndBackTo1In0Point25) {
    UITimerView& view = MakeView();
    // Starting at 10.1 s shows "00:10" first, so the change to "00:09" shortly afterwards is the
    // first one to pulse, and no earlier pulse is mixed into the scales measured below.
    view.SetUp(10.1f);
    while (Label(view).text() != "00:09") Frames(1);

    // Expected scales go through the tween service's own default ease, so the test holds whichever
    // curve that is.
    const auto ease = [](float t) {
        return engine::EaseValue(engine::TweenService::Get().defaultEase(), t);
    };
    struct Step {
        int frame;  // frames after the one that changed the text and made the pulse
        float scale;
    };
    // Each tween counts from the frame it was made in: the way up from the text's frame,
    // the way back from the frame the way up completed in.
    const Step steps[] = {
        {0, 1},
        {1, 1 + 0.2f * ease(1 / 6.0f)},
        {3, 1 + 0.2f * ease(0.5f)},
        {6, 1.2f},
        {7, 1.2f - 0.2f * ease(1 / 15.0f)},
        {14, 1.2f - 0.2f * ease(8 / 15.0f)},
        {21, 1},
        {30, 1},
    };
    // Step frames are counted from the text's change, so each turn advances by the difference. The
    // way up takes 0.1 s, or 6 frames, and the way back 0.25 s, or 15 more, ending at frame 21.
    // Frame 14 is therefore 8/15 of the way back.
    int at = 0;
    for (const Step& s : steps) {
        Frames(s.frame - at);
        at = s.frame;
        EXPECT_NEAR(Scale(view), s.scale, 1e-4f) << "frame " << s.frame;
    }
}

TEST_F(LevelTimer, APulseStopsTheTextsRunningScaleTweensWithoutCompletingThem) {
    UITimerView& view = MakeView();
    view.SetUp(10.1f);
    bool completed = false;
    // Left alone, this tween would complete after 5 s, within the 6 s simulated. The first pulse,
    // soon after 0.1 s, has to stop it.
    DOScale(Label(view).transform(), 3, 5).OnComplete([&] { completed = true; });
    world.Simulate(6);
    EXPECT_FALSE(completed);
    // The scale is at rest when it is read: the change to "00:04" comes just after 5.1 s and its
    // pulse lasts 0.35 s, while the next change is not due until 6.1 s.
    EXPECT_FLOAT_EQ(Scale(view), 1);
}

TEST_F(LevelTimer, SetUpRestartsARunningViewAndDropsTheOldCallback) {
    UITimerView& view = MakeView();
    int first = 0, second = 0;
    view.SetUp(1, [&] { ++first; });
    Frames(30);
    view.SetUp(2, [&] { ++second; });
    EXPECT_EQ(view.timeLose, 0);
    EXPECT_EQ(Label(view).text(), "00:02");
    // These are 119 of the 120 frames in the new 2 s. The old length would have run out 30 frames
    // into them, so an old callback still in place would have counted by the check on `first`.
    Frames(119);
    EXPECT_EQ(second, 0);
    Frames(1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(LevelTimer, AnEndCallbackMayStartTheViewAgain) {
    UITimerView& view = MakeView();
    int ends = 0;
    const std::string tag(64, 'x');  // held on the heap by the callback that is replaced
    std::function<void()> again = [&] { ++ends; };
    // Calling SetUp here replaces the callback that is still running. `tag` is read afterwards, so
    // the view has to keep the running function and its captures alive until it returns.
    view.SetUp(0.5f, [&view, &again, tag] {
        view.SetUp(0.5f, again);
        EXPECT_EQ(tag.size(), 64u);
    });
    world.Simulate(1.1f);
    // The first callback counts nothing itself, so the one end is that of the second run, reached
    // at 1.0 s of the 1.1 s simulated.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(shows, (std::vector<bool>{true, false, true, false}));
}

TEST_F(LevelTimer, BothViewsAreKnownToContentFilesWithTheirFields) {
    RegisterHudTypes();
    engine::RegisterUiTypes();
    const nlohmann::json objects = nlohmann::json::parse(R"([
        {"name": "UIMapNew", "children": [
            {"name": "Timer", "components": [{"type": "UITimerView", "text": "UIMapNew/Timer/Time",
                "lastSecond": 5, "perSecond": 0.1}],
             "children": [{"name": "Time", "components": [{"type": "Text"}]}]},
            {"name": "Count", "components": [{"type": "UITimerCountView", "text": "UIMapNew/Count"},
                                             {"type": "Text"}]}]}
    ])");
    {
        // Paths start at a root's name, as in "UIMapNew/Timer/Time". References are resolved once
        // the whole tree has been added, because a view may come before the Text it names: "Count"
        // lists its view ahead of its own Text.
        engine::ContentBuilder build(engine::ContentBuilder::Paths::FromSceneRoots);
        build.AddSceneObject(objects[0], "scenes/test", 0);
        build.ResolveReferences();
        build.Finish();
    }
    engine::Transform& ui = world.Find("UIMapNew")->transform();
    auto* timer = ui.Find("Timer")->gameObject().GetComponent<UITimerView>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->typeName(), "UITimerView");
    EXPECT_EQ(timer->text.Get(), ui.Find("Timer/Time")->gameObject().GetComponent<engine::Text>());
    EXPECT_EQ(timer->lastSecond, 5);
    EXPECT_EQ(timer->perSecond, 0.1f);
    auto* count = ui.Find("Count")->gameObject().GetComponent<UITimerCountView>();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text.Get(), ui.Find("Count")->gameObject().GetComponent<engine::Text>());
    // The file gives no `lastSecond` for this view, so 10 is the default left in place; the 5
    // above shows a given value replacing it.
    EXPECT_EQ(count->lastSecond, 10);
}

TEST_F(LevelTimer, AMissingTextIsReportedButTheCountStillEnds) {
    UITimerView& view = MakeView();
    view.SetUp(1);
    // The text goes after the set-up, so the view loses it in the middle of a running count. The
    // log capture starts later still and holds what the count reports.
    engine::World::Get().Destroy(Label(view).gameObject());
    int ends = 0;
    view.EndCall = [&] { ++ends; };
    engine::LogCapture log;
    world.Simulate(1.1f);
    EXPECT_EQ(ends, 1);
    ASSERT_FALSE(log.entries().empty());
    EXPECT_NE(log.entries().front().text.find("\"Timer\" has no text"), std::string::npos)
        << log.entries().front().text;
}

}  // namespace
}  // namespace Korvel::hud_test
