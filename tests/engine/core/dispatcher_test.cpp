/*
 * Checks the queue that carries work to the thread that calls RunPending. Post stores a callback,
 * RunPending runs what was waiting at that moment in posting order, and Clear drops what has not
 * run yet. The callbacks append to a vector, so its contents show what ran and in which order.
 */
#include "engine/core/dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

// The queue is static and outlives a test, while the callbacks hold pointers to the fixture or to
// locals. Clearing on both sides keeps one test's work from running in another.
class DispatcherTest : public ::testing::Test {
  protected:
    void SetUp() override { MainThreadDispatcher::Clear(); }
    void TearDown() override { MainThreadDispatcher::Clear(); }
    std::vector<int> ran;
};

TEST_F(DispatcherTest, RunsInPostingOrder) {
    for (int i = 0; i < 5; ++i) MainThreadDispatcher::Post([this, i] { ran.push_back(i); });
    EXPECT_TRUE(ran.empty());
    MainThreadDispatcher::RunPending();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    MainThreadDispatcher::RunPending();
    EXPECT_EQ(ran.size(), 5u);
}

TEST_F(DispatcherTest, WorkPostedWhileRunningWaitsForTheNextRun) {
    MainThreadDispatcher::Post([this] {
        ran.push_back(1);
        MainThreadDispatcher::Post([this] { ran.push_back(3); });
    });
    MainThreadDispatcher::Post([this] { ran.push_back(2); });
    MainThreadDispatcher::RunPending();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    MainThreadDispatcher::RunPending();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(DispatcherTest, AThrowingItemIsLoggedAndTheRestStillRuns) {
    Log::SetEcho(false);
    LogCapture log;
    MainThreadDispatcher::Post([] { throw std::runtime_error("boom"); });
    // An int is not a std::exception and has no what() text, so it needs a handler of its own.
    MainThreadDispatcher::Post([] { throw 42; });
    MainThreadDispatcher::Post([this] { ran.push_back(1); });
    MainThreadDispatcher::RunPending();
    // Echo is restored before the ASSERT below, which leaves the test at once when it fails.
    Log::SetEcho(true);
    EXPECT_EQ(ran, std::vector<int>{1});
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    EXPECT_NE(log.entries()[0].text.find("boom"), std::string::npos);
    EXPECT_EQ(log.entries()[1].level, LogLevel::Error);
}

TEST_F(DispatcherTest, ClearDropsWhatIsPendingEvenMidRun) {
    MainThreadDispatcher::Post([this] { ran.push_back(1); });
    MainThreadDispatcher::Clear();
    MainThreadDispatcher::Post([this] {
        ran.push_back(2);
        // Item 3 is already due in this run when item 2 clears the queue. The second RunPending
        // shows that it was dropped and not just put off.
        MainThreadDispatcher::Clear();
    });
    MainThreadDispatcher::Post([this] { ran.push_back(3); });
    MainThreadDispatcher::RunPending();
    MainThreadDispatcher::RunPending();
    EXPECT_EQ(ran, std::vector<int>{2});
}

TEST_F(DispatcherTest, PostsFromManyThreadsKeepEachThreadsOrder) {
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<int>> seen(kThreads);
    {
        // A jthread joins when destroyed, so leaving this scope means all 4 * 500 posts are
        // queued. The vectors in seen need no lock, because the callbacks touch them later on this
        // thread.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&seen, t] {
                for (int i = 0; i < kEach; ++i) {
                    MainThreadDispatcher::Post([&seen, t, i] { seen[t].push_back(i); });
                }
            });
        }
    }
    MainThreadDispatcher::RunPending();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(kEach));
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i);
    }
}

}  // namespace
}  // namespace engine
