/*
 * Drives the shared TweenService by hand, frame by frame, and checks when tweens write, complete,
 * die and call back. A Value supplies the getter and setter of a tween and counts the writes,
 * while the fixture resets the clock and the service around each test. Time moves only when a test
 * calls Frame or Update, so frame numbers can be compared exactly. Callbacks capture locals of the
 * test by reference, so those locals have to outlive the updates that may run them.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
namespace {

// Adds nothing to Handled: the tests need only its handleId and its lifetime, to stand for the
// object a tween belongs to.
struct Owner : Handled {};

// A float that counts its writes, driven by the tweens under test.
struct Value {
    float v = 0;
    int writes = 0;
    // Both functions capture this, so a Value must stay in place and alive while a tween can still
    // use it. An assignment straight to v is not counted in writes, which lets a test move the
    // value from outside.
    std::function<float()> Getter() {
        return [this] { return v; };
    }
    std::function<void(float)> Setter() {
        return [this](float x) {
            v = x;
            ++writes;
        };
    }
};

using Trace = std::vector<std::string>;

class TweenTest : public ::testing::Test {
  protected:
    // The service is shared by all tests in the process, so leftover tweens and a changed default
    // ease would leak from one test into the next. Resetting the time also restarts the frame
    // count that the timing tests compare against.
    void SetUp() override {
        Time::Reset();
        tweens.KillAll();
        tweens.defaultEase(Ease::OutQuad);
    }
    void TearDown() override {
        // Tweens still running here hold references to locals of a test body that has already
        // returned. KillAll drops them without another write or completion.
        tweens.KillAll();
        tweens.defaultEase(Ease::OutQuad);
    }

    // The clock moves first, because Update is given the delta that BeginFrame has just set.
    void Frame() {
        Time::BeginFrame(1 / 60.f);
        tweens.Update(Time::deltaTime());
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A linear ease keeps the value proportional to the time passed, so the expected numbers need
    // no curve. The returned handle can be chained further or dropped; the tween runs on without
    // it.
    Tween Linear(Value& value, float end, float duration) {
        return tweens.To(value.Getter(), value.Setter(), end, duration).SetEase(Ease::Linear);
    }

    TweenService& tweens = TweenService::Get();
};

// -- timing --

TEST_F(TweenTest, ZeroDurationCompletesAtTheNextUpdateNotInsideTo) {
    Value value;
    int completed = 0;
    const Tween t =
        tweens.To(value.Getter(), value.Setter(), 5, 0).OnComplete([&] { ++completed; });
    // The handle converts to true because it was given a tween, while IsActive asks whether that
    // tween still lives. The two part ways once it completes.
    EXPECT_TRUE(t);
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(value.writes, 0);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    // No time passes in this update: a length of zero is already used up, so the update alone is
    // enough to write the end and complete.
    tweens.Update(0);
    EXPECT_EQ(value.v, 5);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    Frames(3);
    EXPECT_EQ(completed, 1);
}

struct TimingCase {
    float delay;
    float duration;
    // The frame in which the delay runs out already writes. A delay of 0.5 s is 30 frames, so
    // frame 30 is the first to write, and another 0.5 s completes at frame 60.
    int startFrame;     // first frame that writes
    int completeFrame;  // at 60 frames a second
    friend void PrintTo(const TimingCase& c, std::ostream* os) {
        *os << "delay " << c.delay << " s, duration " << c.duration << " s";
    }
};

class TweenTiming : public TweenTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TweenTiming, WritesFromTheEndOfTheDelayAndCompletesAfterDelayPlusDuration) {
    const TimingCase c = GetParam();
    Value value;
    int completedAt = 0;
    Linear(value, 1, c.duration).SetDelay(c.delay).OnComplete([&] {
        completedAt = static_cast<int>(Time::frameCount());
    });
    // Stops one frame short of the first write, so the single Frame after the loop has to make it.
    for (int f = 1; f < c.startFrame; ++f) {
        Frame();
        ASSERT_EQ(value.writes, 0) << "wrote during the delay, at frame " << f;
    }
    Frame();
    EXPECT_EQ(value.writes, 1);
    // Runs five frames past the expected end. For start 30 and completion 60 that is 35 more
    // frames, up to frame 65; a second completion would overwrite completedAt and fail the check.
    Frames(c.completeFrame + 5 - c.startFrame);
    EXPECT_EQ(completedAt, c.completeFrame);
}

INSTANTIATE_TEST_SUITE_P(Cases, TweenTiming,
                         ::testing::Values(TimingCase{0, 0.5f, 1, 30},
                                           TimingCase{0.5f, 0.5f, 30, 60}, TimingCase{1, 0, 60, 60},
                                           TimingCase{0.25f, 1, 15, 75}));

// A tween made during a frame, before the frame's update, or between two frames: either way
// it completes when its length has passed since the time of the frame it was made in.
struct MadeCase {
    // Also becomes the suffix of the test's name, so it must be unique among the cases and free of
    // spaces and punctuation.
    const char* name;
    bool inTheFrame;  // after the frame's BeginFrame, before its Update
    float delay;
    float duration;
    int completeAfter;  // frames after the one it was made in, at 60 a second
    friend void PrintTo(const MadeCase& c, std::ostream* os) { *os << c.name; }
};

class TweenMade : public TweenTest, public ::testing::WithParamInterface<MadeCase> {};

TEST_P(TweenMade, CompletesItsLengthAfterTheFrameItWasMadeIn) {
    constexpr int kMadeIn = 10;
    const MadeCase c = GetParam();
    Value value;
    int completedAt = 0;
    // Called at one of two places in the loop below, so both variants build exactly the same tween
    // and differ only in when.
    const auto make = [&] {
        Linear(value, 1, c.duration).SetDelay(c.delay).OnComplete([&] {
            completedAt = static_cast<int>(Time::frameCount());
        });
    };
    for (int f = 1; f <= kMadeIn + 100; ++f) {
        Time::BeginFrame(1 / 60.f);
        tweens.BeginFrame();
        // Made here, the tween meets an Update in the same frame whose delta passed before it
        // existed. That delta must not count: 0.5 s made in frame 10 completes in frame 40, just
        // as it does when made after the Update.
        if (f == kMadeIn && c.inTheFrame) make();
        tweens.Update(Time::deltaTime());
        if (f == kMadeIn && !c.inTheFrame) make();
        // Cases of zero length are left out, since one made before the Update is due in it and has
        // already written 1.
        if (f == kMadeIn && c.duration > 0) {
            EXPECT_EQ(value.v, 0) << "moved by time that passed before it was made";
        }
    }
    EXPECT_EQ(completedAt, kMadeIn + c.completeAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TweenMade,
    ::testing::Values(MadeCase{"BetweenFrames", false, 0, 0.5f, 30},
                      MadeCase{"InTheFrame", true, 0, 0.5f, 30},
                      MadeCase{"InTheFrameWithADelay", true, 0.25f, 1, 75},
                      // Zero length: at the next update, which is the same frame's.
                      MadeCase{"ZeroLengthInTheFrame", true, 0, 0, 0},
                      MadeCase{"ZeroLengthBetweenFrames", false, 0, 0, 1}),
    [](const ::testing::TestParamInfo<MadeCase>& info) { return std::string(info.param.name); });

TEST_F(TweenTest, TheStartValueIsReadWhenTheDelayEnds) {
    Value value;
    std::vector<float> seen;
    Linear(value, 10, 1).SetDelay(0.5f).OnUpdate([&] { seen.push_back(value.v); });
    Frames(10);
    // Set at frame 10 of a 30-frame delay. A start value read when the tween was made would give a
    // first step near 0 instead of near 4.
    value.v = 4;  // something else moves it while the tween waits
    Frames(50);
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.front(), 4, 1e-3);
    EXPECT_GT(seen.back(), 4);
}

TEST_F(TweenTest, EachStepCallbackSeesTheWrittenValueAndTheLastStepWritesTheEndExactly) {
    // With these two, start + (end - start) * 1 rounds away from the end.
    const float start = 0.7f, end = 0.1f;
    // volatile keeps the compiler from simplifying the multiplication by 1. The assertion then
    // confirms that plain interpolation really misses the end for these numbers; without that the
    // exact comparisons below would prove nothing.
    volatile float one = 1;
    ASSERT_NE(start + (end - start) * one, end);

    Value value{start};
    std::vector<float> seen;
    int completed = 0;
    Linear(value, end, 0.5f)
        .OnUpdate([&] {
            EXPECT_EQ(completed, 0) << "a step callback after the completion";
            seen.push_back(value.v);
        })
        .OnComplete([&] { ++completed; });
    Frames(40);
    // 0.5 s at 60 frames a second is 30 steps, one write each. The last step is an ordinary one
    // with its own callback, and the completion adds no further write.
    ASSERT_EQ(seen.size(), 30u);
    EXPECT_EQ(value.writes, 30);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i], seen[i - 1]) << i;
    EXPECT_EQ(seen.back(), end);
    EXPECT_EQ(value.v, end);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, VectorsAndColoursInterpolateEveryComponent) {
    Vector3 position{0, 0, 0};
    Color colour = Color::Clear();
    tweens.To([&] { return position; }, [&](Vector3 v) { position = v; }, Vector3{2, -4, 8}, 1)
        .SetEase(Ease::Linear);
    tweens.To([&] { return colour; }, [&](Color c) { colour = c; }, Color{1, 0.5f, 0.25f, 1}, 1)
        .SetEase(Ease::Linear);
    // Calls Update directly, as only the delta matters here. Half of each component is exact in
    // binary, which is why the comparisons need no tolerance.
    tweens.Update(0.5f);
    EXPECT_EQ(position, (Vector3{1, -2, 4}));
    EXPECT_EQ(colour, (Color{0.5f, 0.25f, 0.125f, 0.5f}));
    tweens.Update(0.5f);
    EXPECT_EQ(position, (Vector3{2, -4, 8}));
    EXPECT_EQ(colour, (Color{1, 0.5f, 0.25f, 1}));
}

TEST_F(TweenTest, TweensThatNameNoEaseUseTheDefault) {
    Value a, b, c;
    tweens.To(a.Getter(), a.Setter(), 1, 1);
    tweens.To(b.Getter(), b.Setter(), 1, 1).SetEase(Ease::Linear);
    // Changed after a was made but before its first update: a keeps OutQuad, 1 - 0.5^2 = 0.75, and
    // only c picks up InQuad, 0.5^2 = 0.25.
    tweens.defaultEase(Ease::InQuad);
    tweens.To(c.Getter(), c.Setter(), 1, 1);
    tweens.Update(0.5f);
    EXPECT_FLOAT_EQ(a.v, 0.75f);  // OutQuad, the default when it was made
    EXPECT_FLOAT_EQ(b.v, 0.5f);
    EXPECT_FLOAT_EQ(c.v, 0.25f);
}

// -- killing --

TEST_F(TweenTest, KillWithoutCompleteLeavesTheValueAndSkipsTheCompletion) {
    Value value;
    int completed = 0;
    Tween t = Linear(value, 1, 1).OnComplete([&] { ++completed; });
    Frames(30);
    const float midway = value.v;
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(t);  // still a set handle
    Frames(100);
    EXPECT_EQ(value.v, midway);
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndThenRunsStepAndCompletionOnce) {
    Value value;
    Trace trace;
    Tween t = Linear(value, 3, 1)
                  .OnUpdate([&] { trace.push_back("update " + std::to_string(value.v)); })
                  .OnComplete([&] { trace.push_back("complete"); });
    // No update has run yet, so the jump from 0 to 3 comes from Kill alone. The step callback
    // already sees the written 3, and the completion follows it.
    t.Kill(true);
    EXPECT_EQ(value.v, 3);
    EXPECT_EQ(trace, (Trace{"update " + std::to_string(3.0f), "complete"}));
    t.Kill(true);
    t.Kill(false);
    Frames(100);
    EXPECT_EQ(trace.size(), 2u);
    // A handle that was never given a tween accepts Kill and does nothing.
    Tween{}.Kill(true);
}

TEST_F(TweenTest, ChangingADeadTweenDoesNothing) {
    Value value;
    int completed = 0;
    Tween t = Linear(value, 1, 0.1f);
    Frames(10);
    ASSERT_FALSE(t.IsActive());
    // The setters on a finished tween still return a handle, so a chain keeps working, but nothing
    // is stored: neither the new completion nor the Kill(true) after it has any effect.
    t.SetDelay(5).SetEase(Ease::InBack).OnComplete([&] { ++completed; }).SetTarget({});
    t.Kill(true);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, AnOldHandleDoesNotReachTheTweenThatReusedItsSlot) {
    Value a, b;
    Tween old = Linear(a, 1, 0);
    // A zero-length tween finishes in this frame and gives up its slot, so the next tween can take
    // it. The old handle must then compare unequal and stay dead.
    Frame();
    Tween fresh = Linear(b, 1, 1);
    EXPECT_NE(old, fresh);
    old.Kill();
    EXPECT_FALSE(old.IsActive());
    EXPECT_TRUE(fresh.IsActive());
}

TEST_F(TweenTest, KillTargetKillsOnlyThatTargetsTweens) {
    Owner guy, other;
    Value a, b, c, d;
    int completed = 0;
    auto count = [&] { ++completed; };
    Linear(a, 1, 1).SetTarget(guy.handleId()).OnComplete(count);
    Linear(b, 1, 1).SetTarget(guy.handleId()).OnComplete(count);
    Linear(c, 1, 1).SetTarget(other.handleId()).OnComplete(count);
    Tween loose = Linear(d, 1, 1).OnComplete(count);

    EXPECT_EQ(tweens.KillTarget(guy.handleId()), 2);
    // An empty id matches nothing, not even the tween that was given no target; otherwise this
    // call would return 1 and end loose.
    EXPECT_EQ(tweens.KillTarget(HandleId{}), 0);
    EXPECT_EQ(tweens.ActiveCount(), 2u);
    EXPECT_EQ(completed, 0);

    // With completion asked for, c jumps to its end and its callback runs inside this call, before
    // any further frame.
    EXPECT_EQ(tweens.KillTarget(other.handleId(), true), 1);
    EXPECT_EQ(c.v, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(loose.IsActive());
    Frames(60);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(d.v, 1);
}

TEST_F(TweenTest, KillAllFromInsideACompletionCancelsTheRestIncludingDelayedOnes) {
    Value a, b, c, d;
    Trace trace;
    // Kills everything while Update is still working through its tweens. b is due in that same
    // update and comes after a, so it must be dropped before it writes.
    Linear(a, 1, 0).OnComplete([&] {
        trace.push_back("a");
        tweens.KillAll();
    });
    Linear(b, 1, 0).OnComplete([&] { trace.push_back("b"); });  // due in the same update
    Linear(c, 1, 2).OnComplete([&] { trace.push_back("c"); });
    Linear(d, 1, 0).SetDelay(0.1f).OnComplete([&] { trace.push_back("d"); });
    Frame();
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    Frames(200);
    EXPECT_EQ(trace, (Trace{"a"}));
    EXPECT_EQ(b.writes + c.writes + d.writes, 0);
}

TEST_F(TweenTest, ATweenCanKillItselfFromItsOwnCallbacks) {
    Value plain, completing, later;
    int plainCompleted = 0, completingUpdates = 0, completingCompleted = 0;
    // Declared before the tween is made so that the callback can capture it by reference. The
    // callback first runs in a later update, when the assignment has filled in the handle.
    Tween self;
    self = Linear(plain, 1, 1).OnUpdate([&] { self.Kill(); }).OnComplete([&] { ++plainCompleted; });
    Tween selfComplete;
    selfComplete = Linear(completing, 2, 1)
                       .OnUpdate([&] {
                           ++completingUpdates;
                           // Completes the tween from within its own step, which runs this
                           // callback a second time at the end value. The nested Kill(true) must
                           // then do nothing, or the two would call each other without end.
                           selfComplete.Kill(true);
                       })
                       .OnComplete([&] {
                           ++completingCompleted;
                           selfComplete.Kill(true);
                       });
    Linear(later, 1, 1);
    Frames(100);
    EXPECT_EQ(plain.writes, 1);
    EXPECT_EQ(plainCompleted, 0);
    EXPECT_EQ(completing.v, 2);
    EXPECT_EQ(completingUpdates, 2);  // the step's, then the completion's
    EXPECT_EQ(completingCompleted, 1);
    EXPECT_EQ(later.v, 1);
}

TEST_F(TweenTest, ATweenWhoseTargetDiedIsDroppedWithoutWritingOrCompleting) {
    auto guy = std::make_unique<Owner>();
    Value value;
    int completed = 0;
    Tween t = Linear(value, 1, 1).SetTarget(guy->handleId()).OnComplete([&] { ++completed; });
    Frames(10);
    const int writes = value.writes;
    // Destroying the owner is enough: nobody kills the tween, and the next update finds the target
    // gone and drops it before the setter runs.
    guy.reset();
    Frame();
    EXPECT_EQ(value.writes, writes);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    Frames(100);
    EXPECT_EQ(completed, 0);
}

// -- callbacks --

TEST_F(TweenTest, ATweenMadeInACompletionFirstAdvancesInTheNextUpdate) {
    Value a, b;
    int bCompleted = 0;
    // b has zero length and would be due at once, yet it waits for the next Update. A completion
    // that keeps making new tweens therefore cannot hold one update in a loop.
    Linear(a, 1, 0).OnComplete([&] { Linear(b, 1, 0).OnComplete([&] { ++bCompleted; }); });
    Frame();
    EXPECT_EQ(a.v, 1);
    EXPECT_EQ(b.writes, 0);
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    Frame();
    EXPECT_EQ(b.v, 1);
    EXPECT_EQ(bCompleted, 1);
}

TEST_F(TweenTest, CallbacksRunInCreationOrderEvenWhenSlotsAreReused) {
    Value a, b, c, d;
    Trace trace;
    Linear(a, 1, 0).OnComplete([&] { trace.push_back("a"); });
    Tween killed = Linear(b, 1, 0).OnComplete([&] { trace.push_back("b"); });
    Linear(c, 1, 0).OnComplete([&] { trace.push_back("c"); });
    // Frees a slot between a and c before d is made. If callbacks followed slot order and d reused
    // that slot, d would run ahead of c.
    killed.Kill();
    Linear(d, 1, 0).OnComplete([&] { trace.push_back("d"); });
    Frame();
    EXPECT_EQ(trace, (Trace{"a", "c", "d"}));
}

TEST_F(TweenTest, AThrowingCallbackIsLoggedAndRemovesOnlyItsTween) {
    LogCapture log;
    Value a, b, c;
    int completed = 0;
    Linear(a, 1, 0).OnComplete([] { throw std::runtime_error("the score hole is full"); });
    // Here the setter throws at its first write, so the tween is removed without completing. c
    // comes later in the same update and still has to finish, which makes completed 1.
    Tween failing = tweens
                        .To(
                            b.Getter(), [](float) { throw std::runtime_error("no setter"); }, 1, 1)
                        .OnComplete([&] { ++completed; });
    Linear(c, 1, 0).OnComplete([&] { ++completed; });
    Frame();
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(failing.IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    // Matches part of the text and only at Error level, so the wording around the exception's
    // message is free to change.
    auto logged = [&](std::string_view what) {
        for (const LogEntry& e : log.entries()) {
            if (e.level == LogLevel::Error && e.text.find(what) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(logged("the score hole is full"));
    EXPECT_TRUE(logged("no setter"));
    Frames(100);
    EXPECT_EQ(completed, 1);
}

}  // namespace
}  // namespace engine
