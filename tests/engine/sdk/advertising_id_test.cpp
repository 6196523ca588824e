/*
 * Asks for the advertising identifier and checks when and with what the callback is called. A
 * request only queues its answer; RunPending delivers it, so each test runs the dispatcher before
 * reading what it heard. Source and queue are shared by the whole process and are put back after
 * each test.
 */
#include "engine/sdk/advertising_id.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/dispatcher.h"

namespace engine::sdk {
namespace {

class AdvertisingIdTest : public ::testing::Test {
  protected:
    void SetUp() override { MainThreadDispatcher::Clear(); }
    void TearDown() override {
        // Drops the source one test installs, so the desktop test gets the built-in answer in
        // whatever order they run.
        SetAdvertisingIdSource(nullptr);
        MainThreadDispatcher::Clear();
    }
};

TEST_F(AdvertisingIdTest, TheAnswerComesThroughTheDispatcherNotInsideTheRequest) {
    std::optional<AdvertisingIdAnswer> heard;
    // The callback writes to a local, so it has to run before the test returns.
    RequestAdvertisingId([&](const AdvertisingIdAnswer& a) { heard = a; });
    EXPECT_FALSE(heard);
    MainThreadDispatcher::RunPending();
    ASSERT_TRUE(heard);
}

TEST_F(AdvertisingIdTest, ADesktopAnswersThatTrackingIsOffWithNoIdentifier) {
    std::optional<AdvertisingIdAnswer> heard;
    RequestAdvertisingId([&](const AdvertisingIdAnswer& a) { heard = a; });
    MainThreadDispatcher::RunPending();
    ASSERT_TRUE(heard);
    EXPECT_FALSE(heard->trackingEnabled);
    EXPECT_EQ(heard->id, "");
}

TEST_F(AdvertisingIdTest, AStandInDeviceGivesItsAnswer) {
    SetAdvertisingIdSource([] { return AdvertisingIdAnswer{true, "38400000-8cf0-11bd-b23e"}; });
    std::optional<AdvertisingIdAnswer> heard;
    RequestAdvertisingId([&](const AdvertisingIdAnswer& a) { heard = a; });
    MainThreadDispatcher::RunPending();
    ASSERT_TRUE(heard);
    EXPECT_TRUE(heard->trackingEnabled);
    EXPECT_EQ(heard->id, "38400000-8cf0-11bd-b23e");
}

}  // namespace
}  // namespace engine::sdk
