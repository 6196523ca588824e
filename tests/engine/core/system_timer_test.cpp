/*
 * These tests follow a delayed callback from SystemTimer::Delay through the timer thread into
 * MainThreadDispatcher, where RunPending finally runs it on the calling thread. Sleeping alone
 * therefore lets entries come due but runs none of them, and several tests use that gap. The timer
 * and the dispatcher are static and shared between tests, so the fixture clears them around each
 * one.
 */
#include "engine/core/system_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/dispatcher.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

class SystemTimerTest : public ::testing::Test {
  protected:
    void SetUp() override { MainThreadDispatcher::Clear(); }
    void TearDown() override {
        // The timer stops before the queue is cleared, so that it cannot post again afterwards.
        // The callbacks capture test locals by reference and must not outlive the test.
        SystemTimer::Shutdown();
        MainThreadDispatcher::Clear();
    }

    // Runs the dispatcher until `done` holds; false after two seconds without it.
    template <class Pred>
    static bool PumpUntil(Pred done) {
        const auto giveUp = std::chrono::steady_clock::now() + 2s;
        // The condition is tested before the deadline, so a condition that already holds returns
        // true without pumping at all.
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            std::this_thread::sleep_for(1ms);
            MainThreadDispatcher::RunPending();
        }
        return true;
    }

    // The callbacks append here without a lock, which works because they run inside RunPending on
    // the test's own thread.
    std::vector<std::string> ran;
};

TEST_F(SystemTimerTest, ContinuationRunsOnTheMainThreadOnlyWhenPumped) {
    const auto mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    SystemTimer::Delay(1ms, {}, [&] { ranOn = std::this_thread::get_id(); });
    std::this_thread::sleep_for(20ms);
    // A default-constructed id stands for no thread, so equality means that the callback has not
    // run yet.
    EXPECT_EQ(ranOn, std::thread::id());  // not run by the timer thread itself
    ASSERT_TRUE(PumpUntil([&] { return ranOn != std::thread::id(); }));
    EXPECT_EQ(ranOn, mainThread);
}

TEST_F(SystemTimerTest, EntriesFireInDueOrder) {
    const auto start = std::chrono::steady_clock::now();
    SystemTimer::Delay(12ms, {}, [&] { ran.push_back("late"); });
    SystemTimer::Delay(3ms, {}, [&] { ran.push_back("early"); });
    // It has the same delay as the entry before it, so this checks that the order of the calls
    // decides between near-equal due times.
    SystemTimer::Delay(3ms, {}, [&] { ran.push_back("early, asked second"); });
    ASSERT_TRUE(PumpUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "early, asked second", "late"}));
    // Only the lower bound is checked, because a busy machine may deliver late but must not
    // deliver early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 12ms);
}

TEST_F(SystemTimerTest, ACancelledDelayNeverRuns) {
    CancellationTokenSource beforeDue, afterPosting, alreadyCancelled;
    alreadyCancelled.Cancel();
    SystemTimer::Delay(3ms, beforeDue.Token(), [&] { ran.push_back("before due"); });
    SystemTimer::Delay(1ms, afterPosting.Token(), [&] { ran.push_back("after posting"); });
    SystemTimer::Delay(1ms, alreadyCancelled.Token(), [&] { ran.push_back("already"); });
    // Nothing has been pumped yet, so this cancel comes before the callback could run, even if the
    // 3 ms have already passed.
    beforeDue.Cancel();
    // Long enough for the timer thread to have posted the 1 ms entry; the cancel then has to
    // be caught on the main thread.
    std::this_thread::sleep_for(30ms);
    afterPosting.Cancel();
    // Due after the others: once it runs, they have had their chance.
    SystemTimer::Delay(5ms, {}, [&] { ran.push_back("sentinel"); });
    ASSERT_TRUE(PumpUntil([&] { return !ran.empty(); }));
    EXPECT_EQ(ran, std::vector<std::string>{"sentinel"});
}

TEST_F(SystemTimerTest, TokensFollowTheirSource) {
    // A token made without a source reports no cancellation.
    EXPECT_FALSE(CancellationToken().IsCancellationRequested());
    CancellationTokenSource source;
    const CancellationToken a = source.Token(), b = source.Token();
    EXPECT_FALSE(source.IsCancellationRequested());
    EXPECT_FALSE(a.IsCancellationRequested());
    source.Cancel();
    EXPECT_TRUE(source.IsCancellationRequested());
    EXPECT_TRUE(a.IsCancellationRequested());
    EXPECT_TRUE(b.IsCancellationRequested());
}

TEST_F(SystemTimerTest, ShutdownDropsPendingWorkAndTheTimerRestarts) {
    SystemTimer::Delay(5ms, {}, [&] { ran.push_back("dropped"); });
    SystemTimer::Delay(1h, {}, [&] { ran.push_back("far away"); });
    // One entry is about to come due and the other is an hour away, so stopping must not wait for
    // pending entries.
    SystemTimer::Shutdown();
    SystemTimer::Shutdown();  // harmless when already stopped
    // The sleep goes past the 5 ms due time, so an entry that survived the shutdown would be
    // posted and then run by the next line.
    std::this_thread::sleep_for(15ms);
    MainThreadDispatcher::RunPending();
    EXPECT_TRUE(ran.empty());

    // No explicit start is needed: a Delay after Shutdown brings the timer back.
    SystemTimer::Delay(1ms, {}, [&] { ran.push_back("after restart"); });
    ASSERT_TRUE(PumpUntil([&] { return !ran.empty(); }));
    EXPECT_EQ(ran, std::vector<std::string>{"after restart"});
}

}  // namespace
}  // namespace engine
