// FloatingStuff's bob and spin, frame by frame: the turns within the frame that crosses a
// turning height, the easing targets beyond them, and a bob of 0 that only spins.

#include "toolkit/props/floating_stuff.h"

#include <algorithm>

#include "tests/toolkit/props/props_fixture.h"

namespace props_test {
namespace {

using Korvel::FloatingStuff;

class FloatingStuffTest : public PropsTest {
  protected:
    FloatingStuff& Pickup(float distance, float speed, float spin = 0) {
        engine::GameObject& o = world.CreateObject("Coin");
        o.transform().localPosition({3, 2, -1});
        auto& f = o.AddComponent<FloatingStuff>();
        f.upDownDistance = distance;
        f.upDownSpeed = speed;
        f.rotationSpeed = spin;
        return f;
    }
};

struct BobFrame {
    int frame;
    float y;  // above the start height
    bool rising;
};

TEST_F(FloatingStuffTest, ItTurnsWithinTheFrameThatCrossesATurningHeight) {
    // Half the way each frame (30 per second at 60 frames), a bob of 1 unit: up towards
    // 1.1, the turn in frame 4 falls back in the same frame, down towards -0.1, up again
    // after frame 7.
    const BobFrame expected[] = {
        {1, 0.55f, true},       {2, 0.825f, true},      {3, 0.9625f, true},
        {4, 0.465625f, false},  {5, 0.1828125f, false}, {6, 0.04140625f, false},
        {7, -0.0292969f, true}, {8, 0.53535156f, true},
    };
    FloatingStuff& coin = Pickup(1, 30);
    for (const BobFrame& f : expected) {
        SCOPED_TRACE(f.frame);
        Frames(1);
        EXPECT_NEAR(coin.transform().localPosition().y - 2, f.y, 1e-4f);
        EXPECT_EQ(coin.upDown, f.rising);
    }
    EXPECT_EQ(coin.oldY, 2);
    EXPECT_EQ(coin.transform().localPosition().x, 3);
    EXPECT_EQ(coin.transform().localPosition().z, -1);
}

TEST_F(FloatingStuffTest, ItBobsBetweenAboutTheStartAndTheTop) {
    FloatingStuff& coin = Pickup(0.5f, 4);
    float low = 100, high = -100;
    int turns = 0;
    bool rising = true;
    for (int i = 0; i < 60 * 20; ++i) {
        Frames(1);
        const float y = coin.transform().localPosition().y - 2;
        low = std::min(low, y);
        high = std::max(high, y);
        if (coin.upDown != rising) ++turns;
        rising = coin.upDown;
    }
    // The frame that reaches the top falls back within itself, a step of at most 0.04.
    EXPECT_GE(high, 0.5f - 0.04f);
    EXPECT_LE(high, 0.5f);
    EXPECT_LE(low, 0.0f);
    EXPECT_GE(low, -0.1f);
    EXPECT_GT(turns, 4);
}

TEST_F(FloatingStuffTest, ABobOfNothingOnlySpins) {
    FloatingStuff& coin = Pickup(0, 5, 90);
    Frames(60);
    EXPECT_EQ(coin.transform().localPosition().y, 2);
    EXPECT_TRUE(coin.upDown);
    // A quarter turn about its own up axis: its forward now points along +X.
    ExpectNear(coin.transform().forward(), {1, 0, 0});
}

TEST_F(FloatingStuffTest, AnEasingRateTooFastForTheFrameGoesNoFurtherThanTheTargets) {
    FloatingStuff& coin = Pickup(1, 1000);
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        const float y = coin.transform().localPosition().y - 2;
        EXPECT_GE(y, -0.1f - 1e-5f);
        EXPECT_LE(y, 1.1f + 1e-5f);
    }
}

}  // namespace
}  // namespace props_test
