/*
 * Drives a coroutine scheduler by hand and checks when routines resume, in what order, and when
 * their frames are destroyed. Small coroutines report through references to locals of the test:
 * counters, frame numbers, a text trace, or a flag set by a destructor. A test passes them to
 * Start, which runs each up to its first wait, then advances the shared static clock and lets the
 * scheduler resume whatever is due. The clock must move before the scheduler is resumed, since a
 * wait begun in a frame does not end in that same frame. Later groups cover nesting, stopping,
 * dead owners, exceptions, teardown and the memory of coroutine frames.
 */
#include "engine/routine/routine.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
namespace {

constexpr float kFrame60 = 1 / 60.f;

// Supplies a handle id to start routines under; destroying the object is how a test makes that
// owner die.
struct Owner : Handled {};

// Sets a flag when the coroutine frame holding it is destroyed.
struct DestroyFlag {
    bool* destroyed;
    ~DestroyFlag() { *destroyed = true; }
};

using Trace = std::vector<std::string>;

class RoutineTest : public ::testing::Test {
  protected:
    // The clock is static and outlives a test, so it is reset here. The expected frame numbers
    // count from zero, with the first Frame() being frame 1.
    void SetUp() override { Time::Reset(); }
    void TearDown() override { scheduler.Clear(); }

    // Advances the clock first, so that waits are judged against the new frame. Calling
    // scheduler.ResumeFrame() alone repeats the routine step within the current frame, which some
    // tests do on purpose.
    void Frame(float dt = kFrame60) {
        Time::BeginFrame(dt);
        scheduler.ResumeFrame();
    }
    void Frames(int n, float dt = kFrame60) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // Resumes between the begin and end of the step and leaves the frame routines alone, so a test
    // can run several fixed steps with no frame between them.
    void FixedStep() {
        Time::BeginFixedStep();
        scheduler.ResumeFixedStep();
        Time::EndFixedStep();
    }

    RoutineScheduler scheduler;
};

// -- routines the tests run --

Routine RecordResumeFrame(float seconds, uint64_t& resumedFrame) {
    // The result stays at the caller's 0 until the wait ends. Since the first frame is 1, 0 can
    // stand for "not resumed yet".
    co_await WaitForSeconds{seconds};
    resumedFrame = Time::frameCount();
}

Routine RecordEachTick(float seconds, std::vector<uint64_t>& frames) {
    for (;;) {
        co_await WaitForSeconds{seconds};
        frames.push_back(Time::frameCount());
    }
}

// One constant object awaited by address from several routines. Being const, it cannot hold
// anybody's progress, so each routine's end time has to be kept elsewhere.
const WaitForSeconds kHalfSecond{0.5f};

Routine RecordSharedWait(uint64_t& resumedFrame) {
    co_await &kHalfSecond;
    resumedFrame = Time::frameCount();
}

// Counts before waiting, so Start itself already makes the count 1 and n further frames make it n
// + 1. CountFixedSteps below waits first and so starts from 0.
Routine CountFrames(int& count) {
    for (;;) {
        ++count;
        co_await WaitForNextFrame{};
    }
}

Routine CountFixedSteps(int& count) {
    for (;;) {
        co_await WaitForFixedStep{};
        ++count;
    }
}

// The name is taken by value so that the coroutine frame owns a copy. A reference to the temporary
// string made from a literal would dangle after the first wait.
Routine NameEachFrame(Trace& trace, std::string name) {
    for (;;) {
        co_await WaitForNextFrame{};
        trace.push_back(name);
    }
}

// The flag is a local of the body, so it exists only once the routine has started, and it fires
// when the suspended frame is destroyed, as the loop never ends.
Routine WaitForever(bool& destroyed) {
    DestroyFlag flag{&destroyed};
    for (;;) co_await WaitForNextFrame{};
}

Routine NoWait(int& ran) {
    ++ran;
    co_return;
}

// With frames = 0 the loop body is skipped and the child ends without ever suspending.
Routine Child(Trace& trace, int frames, bool& destroyed) {
    DestroyFlag flag{&destroyed};
    trace.push_back("child start");
    for (int i = 0; i < frames; ++i) co_await WaitForNextFrame{};
    trace.push_back("child end");
}

Routine Parent(Trace& trace, int childFrames, bool& childDestroyed) {
    trace.push_back("parent start");
    co_await Child(trace, childFrames, childDestroyed);
    trace.push_back("parent after child");
    co_await WaitForNextFrame{};
    trace.push_back("parent end");
}

Routine Grandchild(Trace& trace) {
    trace.push_back("grandchild");
    co_await WaitForSeconds{0.1f};
    trace.push_back("grandchild done");
}

Routine Middle(Trace& trace) {
    co_await Grandchild(trace);
    trace.push_back("middle done");
}

Routine Outer(Trace& trace) {
    co_await Middle(trace);
    trace.push_back("outer done");
}

Routine Throw(const char* what) {
    co_await WaitForNextFrame{};
    throw std::runtime_error(what);
}

// The co_return is never reached, but its presence makes the function a coroutine. Without it the
// exception would leave the call itself, before Start was entered.
Routine ThrowAtOnce() {
    throw std::runtime_error("failed before any wait");
    co_return;
}

Routine AwaitThrowingChild(Trace& trace) {
    co_await Throw("child failed");
    trace.push_back("parent went on");
}

// Both texts must be in the same error entry, which ties the exception's message to the context
// given to Start.
bool Logged(const LogCapture& log, std::string_view a, std::string_view b) {
    for (const LogEntry& e : log.entries()) {
        if (e.level == LogLevel::Error && e.text.find(a) != std::string::npos &&
            e.text.find(b) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// -- waiting for seconds --

struct SecondsCase {
    float seconds;
    float frameDelta;
    float timeScale;
    uint64_t resumeFrame;  // frames counted from the one the wait began in
    friend void PrintTo(const SecondsCase& c, std::ostream* os) {
        *os << c.seconds << " s in frames of " << c.frameDelta << " s at scale " << c.timeScale;
    }
};

class WaitForSecondsTiming : public RoutineTest,
                             public ::testing::WithParamInterface<SecondsCase> {};

// Checks both sides of the moment: still 0 after each frame before the expected one, then set in
// exactly that frame.
TEST_P(WaitForSecondsTiming, ResumesAtTheFirstFrameThatReachesTheTime) {
    const SecondsCase c = GetParam();
    Time::timeScale(c.timeScale);
    uint64_t resumed = 0;
    EXPECT_TRUE(scheduler.Start({}, "wait", RecordResumeFrame(c.seconds, resumed)));
    for (uint64_t f = 1; f < c.resumeFrame; ++f) {
        Frame(c.frameDelta);
        ASSERT_EQ(resumed, 0u) << "resumed early, at frame " << f;
    }
    Frame(c.frameDelta);
    EXPECT_EQ(resumed, c.resumeFrame);
    EXPECT_EQ(scheduler.RunningCount(), 0u);
}

// Half a second at 1/60 s a frame is 30 frames; at scale 0.5 each frame adds only 1/120 s, so it
// takes 60. A wait of exactly one frame's length ends in frame 1, and zero or negative waits also
// take until the next frame, not less.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaitForSecondsTiming,
    ::testing::Values(SecondsCase{0.5f, kFrame60, 1, 30}, SecondsCase{2.0f, kFrame60, 1, 120},
                      SecondsCase{0.1f, 1 / 30.f, 1, 3}, SecondsCase{0.25f, 1 / 120.f, 1, 30},
                      SecondsCase{kFrame60, kFrame60, 1, 1}, SecondsCase{0.5f, kFrame60, 0.5f, 60},
                      SecondsCase{0, kFrame60, 1, 1}, SecondsCase{-1, kFrame60, 1, 1}));

TEST_F(RoutineTest, AZeroWaitIssuedDuringAFrameResumesInTheNextOne) {
    Frame();
    uint64_t resumed = 0;
    scheduler.Start({}, "wait", RecordResumeFrame(0, resumed));
    scheduler.ResumeFrame();  // the routine step of the frame it was started in
    EXPECT_EQ(resumed, 0u);
    Frame();
    EXPECT_EQ(resumed, 2u);
}

TEST_F(RoutineTest, RepeatedWaitsCountFromEachResumption) {
    std::vector<uint64_t> ticks;
    scheduler.Start({}, "tick", RecordEachTick(0.5f, ticks));
    Frames(95);
    EXPECT_EQ(ticks, (std::vector<uint64_t>{30, 60, 90}));
}

// Routine a starts at frame 0 and resumes at 30; b starts at frame 10 and resumes at 40. If the
// shared object held the deadline, the second wait would disturb the first.
TEST_F(RoutineTest, ASharedWaitObjectServesEveryRoutine) {
    uint64_t a = 0, b = 0;
    scheduler.Start({}, "a", RecordSharedWait(a));
    Frames(10);
    scheduler.Start({}, "b", RecordSharedWait(b));
    Frames(40);
    EXPECT_EQ(a, 30u);
    EXPECT_EQ(b, 40u);
}

TEST_F(RoutineTest, TimeScaleZeroFreezesSecondsButNotFrames) {
    uint64_t resumed = 0;
    int frames = 0;
    scheduler.Start({}, "wait", RecordResumeFrame(0.1f, resumed));
    scheduler.Start({}, "frames", CountFrames(frames));
    Time::timeScale(0);
    Frames(600);
    EXPECT_EQ(resumed, 0u);
    // One count inside Start plus 600 frames: waits for the next frame go on while scaled time
    // stands still.
    EXPECT_EQ(frames, 601);
    Time::timeScale(1);
    Frames(6);
    // No scaled time passed during the 600 frozen frames, so the full 0.1 s, six frames, is still
    // to be waited: 600 + 6.
    EXPECT_EQ(resumed, 606u);
}

// -- frames and fixed steps --

TEST_F(RoutineTest, NextFrameResumesOncePerFrame) {
    int count = 0;
    EXPECT_TRUE(scheduler.Start({}, "count", CountFrames(count)));
    EXPECT_EQ(count, 1);  // ran up to its first wait inside Start
    scheduler.ResumeFrame();
    EXPECT_EQ(count, 1);  // same frame
    Frames(3);
    EXPECT_EQ(count, 4);
}

TEST_F(RoutineTest, FixedStepWaitsIgnoreFramesAndResumeOncePerStep) {
    int steps = 0;
    scheduler.Start({}, "fixed", CountFixedSteps(steps));
    Frames(5);
    EXPECT_EQ(steps, 0);
    FixedStep();
    EXPECT_EQ(steps, 1);
    FixedStep();
    FixedStep();  // several steps in one frame each resume it
    EXPECT_EQ(steps, 3);
}

TEST_F(RoutineTest, ARoutineWithoutWaitsEndsInsideStart) {
    int ran = 0;
    const RoutineHandle h = scheduler.Start({}, "once", NoWait(ran));
    EXPECT_EQ(ran, 1);
    // The handle converts to false because the routine is over before Start returns. An empty
    // Routine gives the same result.
    EXPECT_FALSE(h);
    EXPECT_EQ(scheduler.RunningCount(), 0u);
    EXPECT_FALSE(scheduler.Start({}, "empty", Routine{}));
}

TEST_F(RoutineTest, ResumesInStartOrder) {
    Trace trace;
    scheduler.Start({}, "a", NameEachFrame(trace, "a"));
    scheduler.Start({}, "b", NameEachFrame(trace, "b"));
    scheduler.Start({}, "c", NameEachFrame(trace, "c"));
    Frames(2);
    EXPECT_EQ(trace, (Trace{"a", "b", "c", "a", "b", "c"}));
}

// -- nested routines --

TEST_F(RoutineTest, AwaitedRoutineStartsAtOnceAndItsParentResumesWhenItEnds) {
    Trace trace;
    bool childDestroyed = false;
    scheduler.Start({}, "parent", Parent(trace, 2, childDestroyed));
    EXPECT_EQ(trace, (Trace{"parent start", "child start"}));
    Frame();
    EXPECT_EQ(trace.size(), 2u);
    Frame();
    // The child's second wait ends in frame 2, and the parent goes on in that same step up to its
    // own wait. Its last line therefore comes in frame 3.
    EXPECT_EQ(trace, (Trace{"parent start", "child start", "child end", "parent after child"}));
    EXPECT_TRUE(childDestroyed);
    Frame();
    EXPECT_EQ(trace.back(), "parent end");
    EXPECT_EQ(scheduler.RunningCount(), 0u);
}

TEST_F(RoutineTest, AChildThatNeverWaitsLetsItsParentGoOnAtOnce) {
    Trace trace;
    bool childDestroyed = false;
    scheduler.Start({}, "parent", Parent(trace, 0, childDestroyed));
    EXPECT_EQ(trace, (Trace{"parent start", "child start", "child end", "parent after child"}));
    EXPECT_TRUE(childDestroyed);
}

// The innermost wait of 0.1 s is about six frames, so nothing has moved after five. By the seventh
// all three levels have finished, as the outer two have no waits of their own.
TEST_F(RoutineTest, NestingUnwindsThroughEveryLevelInOneStep) {
    Trace trace;
    scheduler.Start({}, "outer", Outer(trace));
    EXPECT_EQ(trace, (Trace{"grandchild"}));
    Frames(5);
    EXPECT_EQ(trace.size(), 1u);
    Frames(2);
    EXPECT_EQ(trace, (Trace{"grandchild", "grandchild done", "middle done", "outer done"}));
}

TEST_F(RoutineTest, StoppingTheParentDestroysTheChild) {
    Trace trace;
    bool childDestroyed = false;
    const RoutineHandle h = scheduler.Start({}, "parent", Parent(trace, 100, childDestroyed));
    Frame();
    scheduler.Stop(h);
    EXPECT_TRUE(childDestroyed);
    EXPECT_FALSE(scheduler.IsRunning(h));
    // Runs well past the 100 frames the child would have needed, so a child left alive would show
    // up in the trace.
    Frames(200);
    EXPECT_EQ(trace, (Trace{"parent start", "child start"}));
}

// -- stopping --

TEST_F(RoutineTest, StopByNameStopsEveryRoutineOfThatOwnerAndName) {
    Owner a, b;
    bool d1 = false, d2 = false, d3 = false, d4 = false;
    const RoutineHandle a1 = scheduler.Start(a.handleId(), "blink", WaitForever(d1));
    const RoutineHandle a2 = scheduler.Start(a.handleId(), "blink", WaitForever(d2));
    const RoutineHandle b1 = scheduler.Start(b.handleId(), "blink", WaitForever(d3));
    const RoutineHandle a3 = scheduler.Start(a.handleId(), "other", WaitForever(d4));
    EXPECT_NE(a1, a2);
    EXPECT_EQ(scheduler.RunningCount(), 4u);

    scheduler.Stop(a.handleId(), "blink");
    EXPECT_TRUE(d1 && d2);
    EXPECT_FALSE(d3 || d4);
    EXPECT_FALSE(scheduler.IsRunning(a1) || scheduler.IsRunning(a2));
    EXPECT_TRUE(scheduler.IsRunning(b1) && scheduler.IsRunning(a3));

    scheduler.StopAll(a.handleId());
    EXPECT_TRUE(d4);
    EXPECT_FALSE(d3);
    EXPECT_EQ(scheduler.RunningCount(), 1u);
}

// The wait ends in frame 1, which leaves h stale. Stopping it twice, stopping an empty handle and
// stopping an unknown name must all do nothing.
TEST_F(RoutineTest, StoppingWhatAlreadyEndedIsHarmless) {
    uint64_t resumed = 0;
    const RoutineHandle h = scheduler.Start({}, "wait", RecordResumeFrame(0, resumed));
    Frame();
    EXPECT_FALSE(scheduler.IsRunning(h));
    scheduler.Stop(h);
    scheduler.Stop(h);
    scheduler.Stop(RoutineHandle{});
    scheduler.Stop(HandleId{}, "nothing");
    EXPECT_EQ(resumed, 1u);
}

// The handle comes by reference because Start has not returned it yet when the body first runs.
// The wait before Stop gives the caller time to assign it.
Routine StopSelfNextFrame(RoutineScheduler& s, const RoutineHandle& self, Trace& trace,
                          bool& destroyed) {
    DestroyFlag flag{&destroyed};
    co_await WaitForNextFrame{};
    s.Stop(self);
    trace.push_back("after stop");  // a routine runs on to its next wait
    co_await WaitForNextFrame{};
    trace.push_back("resumed after stop");
}

TEST_F(RoutineTest, ARoutineCanStopItself) {
    Trace trace;
    bool destroyed = false;
    RoutineHandle self;
    // The routine refers to this variable and reads it a frame later, so the variable has to stay
    // in place until then.
    self = scheduler.Start({}, "self", StopSelfNextFrame(scheduler, self, trace, destroyed));
    Frame();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(scheduler.IsRunning(self));
    Frames(3);
    EXPECT_EQ(trace, (Trace{"after stop"}));
}

Routine StopByNameFromInside(RoutineScheduler& s, HandleId owner, Trace& trace) {
    co_await WaitForNextFrame{};
    trace.push_back("stopper");
    s.Stop(owner, "victim");
    s.Stop(owner, "stopper");
    co_await WaitForNextFrame{};
    trace.push_back("stopper resumed");
}

// In frame 1 the stopper runs between the two victims. The late one is stopped before its turn and
// never writes to the trace, while the bystander after it still gets its turn in the same pass.
TEST_F(RoutineTest, ARoutineCanStopOthersBeforeAndAfterItInTheSamePass) {
    Owner owner;
    Trace trace;
    bool earlyDestroyed = false;
    scheduler.Start(owner.handleId(), "victim", WaitForever(earlyDestroyed));
    scheduler.Start(owner.handleId(), "stopper",
                    StopByNameFromInside(scheduler, owner.handleId(), trace));
    scheduler.Start(owner.handleId(), "victim", NameEachFrame(trace, "late victim"));
    scheduler.Start(owner.handleId(), "bystander", NameEachFrame(trace, "bystander"));
    Frame();
    EXPECT_TRUE(earlyDestroyed);
    EXPECT_EQ(trace, (Trace{"stopper", "bystander"}));
    Frame();
    EXPECT_EQ(trace, (Trace{"stopper", "bystander", "bystander"}));
    EXPECT_EQ(scheduler.RunningCount(), 1u);
}

Routine ClearEverything(RoutineScheduler& s) {
    co_await WaitForNextFrame{};
    s.Clear();
}

// The routine that calls Clear is itself among those cleared, and the one after it must not be
// resumed, so the trace stays empty.
TEST_F(RoutineTest, ClearFromInsideARoutineEndsTheWholePass) {
    Trace trace;
    bool destroyed = false;
    scheduler.Start({}, "before", WaitForever(destroyed));
    scheduler.Start({}, "clear", ClearEverything(scheduler));
    scheduler.Start({}, "after", NameEachFrame(trace, "after"));
    Frame();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(scheduler.RunningCount(), 0u);
}

Routine StartAnother(RoutineScheduler& s, Trace& trace) {
    co_await WaitForNextFrame{};
    trace.push_back("starter");
    s.Start({}, "started", NameEachFrame(trace, "started"));
}

// The new routine runs to its first wait inside Start, in the middle of the pass. That wait began
// in frame 1, so it is not resumed until frame 2, although it now stands in the list being walked.
TEST_F(RoutineTest, ARoutineStartedDuringThePassWaitsForTheNextOne) {
    Trace trace;
    scheduler.Start({}, "starter", StartAnother(scheduler, trace));
    Frame();
    EXPECT_EQ(trace, (Trace{"starter"}));
    Frame();
    EXPECT_EQ(trace, (Trace{"starter", "started"}));
}

// -- owners --

TEST_F(RoutineTest, ARoutineWhoseOwnerDiedIsDroppedWithoutRunning) {
    auto owner = std::make_unique<Owner>();
    int count = 0;
    bool destroyed = false;
    const RoutineHandle counting = scheduler.Start(owner->handleId(), "count", CountFrames(count));
    scheduler.Start(owner->handleId(), "idle", WaitForever(destroyed));
    Frame();
    EXPECT_EQ(count, 2);
    owner.reset();
    // The handle stops counting as running as soon as the owner is gone, before any pass. The
    // frames themselves are checked only after the next pass, where count stays at 2.
    EXPECT_FALSE(scheduler.IsRunning(counting));
    Frame();
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(scheduler.RunningCount(), 0u);
}

// An empty owner id means no owner, which must not be confused with an owner that has died.
TEST_F(RoutineTest, ARoutineWithoutOwnerIsNeverDroppedForIt) {
    int count = 0;
    { Owner unrelated; }
    scheduler.Start({}, "count", CountFrames(count));
    Frames(3);
    EXPECT_EQ(count, 4);
}

// -- failures --

TEST_F(RoutineTest, AnExceptionIsLoggedWithTheContextAndEndsTheRoutine) {
    LogCapture log;
    Trace trace;
    const RoutineHandle h = scheduler.Start({}, "boom", Throw("the fuse burnt"), "Arena/Guy (3)");
    scheduler.Start({}, "other", NameEachFrame(trace, "other"));
    Frame();
    EXPECT_TRUE(Logged(log, "Arena/Guy (3)", "the fuse burnt"));
    EXPECT_FALSE(scheduler.IsRunning(h));
    // The failure stops only its own routine; the one started after it still runs in the same
    // pass.
    EXPECT_EQ(trace, (Trace{"other"}));
    Frame();
    // Still one entry after another frame: the failed routine is neither resumed nor reported
    // again.
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST_F(RoutineTest, AnExceptionBeforeTheFirstWaitIsLoggedInsideStart) {
    LogCapture log;
    EXPECT_FALSE(scheduler.Start({}, "early", ThrowAtOnce(), "Menu/Button"));
    EXPECT_TRUE(Logged(log, "Menu/Button", "failed before any wait"));
}

TEST_F(RoutineTest, AnExceptionInAChildEndsTheWholeRoutine) {
    LogCapture log;
    Trace trace;
    const RoutineHandle h = scheduler.Start({}, "parent", AwaitThrowingChild(trace), "Level/Hole");
    Frames(3);
    EXPECT_TRUE(Logged(log, "Level/Hole", "child failed"));
    EXPECT_FALSE(scheduler.IsRunning(h));
    EXPECT_TRUE(trace.empty());
}

// -- teardown --

TEST(RoutineSchedulerLifetime, DestroyingTheSchedulerDestroysEverySuspendedFrame) {
    bool plain = false, child = false;
    Trace trace;
    {
        RoutineScheduler scheduler;
        scheduler.Start({}, "idle", WaitForever(plain));
        scheduler.Start({}, "parent", Parent(trace, 100, child));
    }
    EXPECT_TRUE(plain);
    EXPECT_TRUE(child);
}

TEST(RoutineSchedulerLifetime, AnUnstartedRoutineFreesItsFrame) {
    bool destroyed = false;
    { Routine r = WaitForever(destroyed); }
    // Never started: its body, and so its local, never ran.
    EXPECT_FALSE(destroyed);
    // Moving hands over the coroutine frame and leaves the source invalid, so only one of the two
    // objects frees it.
    Routine a = WaitForever(destroyed);
    Routine b = std::move(a);
    EXPECT_FALSE(a.valid());
    EXPECT_TRUE(b.valid());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Fills a local of `bytes` bytes with `seed`, waits, and reports whether it still holds it:
// pooled frames of live routines must never share memory.
template <size_t bytes>
Routine KeepLocal(unsigned char seed, int frames, bool& intact) {
    unsigned char local[bytes];
    for (unsigned char& b : local) b = seed;
    for (int i = 0; i < frames; ++i) co_await WaitForNextFrame{};
    // Set only after the last wait. The caller starts it at false, so a routine that never
    // finishes fails the check just as a damaged local does.
    intact = true;
    for (unsigned char b : local) intact = intact && b == seed;
}

TEST_F(RoutineTest, FramesOfEverySizeKeepTheirLocalsWhileOthersComeAndGo) {
    // Small, mid-sized and beyond the pooled sizes; started, ended and started again in
    // overlapping waves, so that ended frames are reused while others still wait.
    constexpr int kWaves = 4;
    bool intact[kWaves][3] = {};
    for (int wave = 0; wave < kWaves; ++wave) {
        // Gives seeds 1, 4, 7 and 10, and with + 1 and + 2 for the other sizes the twelve routines
        // hold twelve different values. Bytes written by another routine would then be noticed.
        const auto seed = static_cast<unsigned char>(wave * 3 + 1);
        scheduler.Start({}, "small", KeepLocal<8>(seed, 2 + wave, intact[wave][0]));
        scheduler.Start({}, "mid", KeepLocal<300>(seed + 1, 3, intact[wave][1]));
        scheduler.Start({}, "large", KeepLocal<3000>(seed + 2, 1 + wave, intact[wave][2]));
        // Two frames are fewer than some waits, so the waves overlap. In wave 0 the large routine
        // ends in frame 1 and the small one in frame 2, while the mid one is still waiting when
        // wave 1 starts.
        Frames(2);
    }
    // The last wave starts after frame 6 and its longest wait is 5 frames, so everything has ended
    // by frame 11 of the 18 that are run.
    Frames(10);
    EXPECT_EQ(scheduler.RunningCount(), 0u);
    for (int wave = 0; wave < kWaves; ++wave)
        for (int size = 0; size < 3; ++size)
            EXPECT_TRUE(intact[wave][size]) << "wave " << wave << ", size " << size;
}

}  // namespace
}  // namespace engine
