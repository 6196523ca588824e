/*
 * Checks the slider's value rules and the canvas scaler's arithmetic without drawing a frame. The
 * slider tests add the component to an object in the global world, drive it through its setters
 * and compare what a listener heard. The scaler test needs no world: it runs a table of window
 * sizes through one scaler.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/slider.h"

namespace {

using engine::Slider;

class SliderTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::World::Get().Reset(); }
    void TearDown() override { engine::World::Get().Reset(); }
    Slider& Make() { return engine::World::Get().CreateObject("Bar").AddComponent<Slider>(); }
};

TEST_F(SliderTest, KeepsItsValueInTheRangeAndTellsOnlyChanges) {
    Slider& bar = Make();
    std::vector<float> heard;
    bar.onValueChanged().AddListener([&](float v) { heard.push_back(v); });
    bar.value(0.5f);
    bar.value(0.5f);  // no change, no call
    bar.value(3.0f);  // clamped to the maximum
    bar.value(-1.0f);
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1.0f, 0.0f}));

    bar.maxValue(100);
    bar.value(30);
    EXPECT_FLOAT_EQ(bar.normalizedValue(), 0.3f);
    bar.maxValue(10);  // a smaller range pulls the value in, and says so
    EXPECT_FLOAT_EQ(bar.value(), 10);
    EXPECT_FLOAT_EQ(heard.back(), 10);

    bar.SetValueWithoutNotify(4);
    EXPECT_FLOAT_EQ(bar.value(), 4);
    EXPECT_FLOAT_EQ(heard.back(), 10);
}

TEST_F(SliderTest, AnEmptyRangeReadsAsEmpty) {
    Slider& bar = Make();
    // Minimum and maximum are now both 0, so a plain division would be 0 / 0; the share must come
    // out as 0, not NaN.
    bar.maxValue(0);
    EXPECT_FLOAT_EQ(bar.value(), 0);
    EXPECT_FLOAT_EQ(bar.normalizedValue(), 0);
}

TEST(CanvasScalerTest, FitsTheReferenceToTheWindow) {
    struct Case {
        engine::Vector2 screen;
        float match;
        float scale;
    };
    // Match 1 takes the height ratio and match 0 the width ratio; 0.5 gives their geometric mean,
    // so 2560 x 720 against 1280 x 720 is sqrt(2 * 1) = 1.414.
    const Case cases[] = {
        {{1280, 720}, 1, 1}, {{1920, 1080}, 1, 1.5f},          {{2560, 720}, 1, 1},
        {{2560, 720}, 0, 2}, {{2560, 720}, 0.5f, 1.41421356f}, {{640, 360}, 0.5f, 0.5f},
        {{0, 720}, 1, 1},
    };
    engine::CanvasScaler scaler;
    for (const Case& c : cases) {
        scaler.matchWidthOrHeight = c.match;
        EXPECT_NEAR(scaler.ScaleFactor(c.screen), c.scale, 1e-5f)
            << c.screen.x << " x " << c.screen.y << " match " << c.match;
    }
}

}  // namespace
