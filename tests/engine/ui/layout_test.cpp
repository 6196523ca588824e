// Where the layout puts elements: anchors, pivots and sizes on a canvas authored at
// 1280 x 720 units and scaled to the window's height, at three window sizes.

#include <cmath>

#include "ui_fixture.h"

namespace engine::ui_test {
namespace {

// Sizes in pixels. Only the height sets the scale: 1, 1.5 and about 1.0667 for the three windows
// below.
struct Window {
    int32_t width, height;
};
constexpr Window kWindows[] = {{1280, 720}, {1920, 1080}, {1024, 768}};

// Rectangles are left, bottom, right, top in pixels, with y growing upwards. A placement gives the
// two anchors, the pivot, the size and the position in canvas units. In the first case the anchor
// is (640, 720), so the pivot sits at (640, 706) and a 156 x 58 box hangs below it: 562 to 718
// across, 648 to 706 up. At 1920 x 1080 each number is multiplied by 1.5.
struct LayoutCase {
    const char* what;
    Placement placement;
    ScreenRect expected[3];  // on each window of kWindows
};

// 1024 x 768 scales by 768 / 720: the canvas is 960 units wide there.
const LayoutCase kCases[] = {
    {"a box hanging from the middle of the top",
     {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {156, 58}, {0, -14}},
     {{562, 648, 718, 706}, {843, 972, 1077, 1059}, {428.8f, 691.2f, 595.2f, 753.0667f}}},
    {"the top left corner",
     {{0, 1}, {0, 1}, {0, 1}, {300, 212}, {16, -16}},
     {{16, 492, 316, 704}, {24, 738, 474, 1056}, {17.0667f, 524.8f, 337.0667f, 750.9333f}}},
    {"the whole canvas less a margin",
     {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -20}, {0, 0}},
     {{20, 10, 1260, 710}, {30, 15, 1890, 1065}, {21.3333f, 10.6667f, 1002.6667f, 757.3333f}}},
    {"the bottom right corner, placed by its own",
     {{1, 0}, {1, 0}, {1, 0}, {100, 50}, {-10, 10}},
     {{1170, 10, 1270, 60}, {1755, 15, 1905, 90}, {906.6667f, 10.6667f, 1013.3333f, 64}}},
    {"a band along the bottom, its pivot a quarter in, moved right",
     {{0, 0}, {1, 0}, {0.25f, 0}, {0, 80}, {50, 0}},
     {{50, 0, 1330, 80}, {75, 0, 1995, 120}, {53.3333f, 0, 1077.3333f, 85.3333f}}},
    {"the centre, by the box's lower left corner",
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {10, 20}},
     {{650, 380, 750, 420}, {975, 570, 1125, 630}, {522.6667f, 405.3333f, 629.3333f, 448}}},
};

using Layout = UiTest;

// The same element is kept while the window changes size, so each step after the first also checks
// that a resize lays it out again. It is destroyed before the next case is built.
TEST_F(Layout, AnchorsPivotsAndTheScalerPlaceEachElementOnEveryWindow) {
    for (const LayoutCase& c : kCases) {
        RectTransform& r = Element(c.what, c.placement);
        for (size_t w = 0; w < std::size(kWindows); ++w) {
            SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(kWindows[w].width) + " x " +
                         std::to_string(kWindows[w].height));
            Screen::currentResolution({kWindows[w].width, kWindows[w].height, 60});
            Frames();
            EXPECT_TRUE(Near(OnScreen(r), c.expected[w], 0.01f));
            // The element's own rectangle keeps canvas units; its world position is its
            // pivot on the screen.
            const ScreenRect& e = c.expected[w];
            const float s = static_cast<float>(kWindows[w].height) / 720;
            // Dividing by the scale leads back to canvas units: the first box is 1077 - 843 = 234
            // pixels wide at scale 1.5, and 234 / 1.5 = 156.
            EXPECT_NEAR(r.rect().width, (e.x1 - e.x0) / s, 0.01f);
            const Vector3 pivot = r.transform().position();
            EXPECT_NEAR(pivot.x, e.x0 + (e.x1 - e.x0) * c.placement.pivot.x, 0.01f);
            EXPECT_NEAR(pivot.y, e.y0 + (e.y1 - e.y0) * c.placement.pivot.y, 0.01f);
        }
        World::Get().DestroyImmediate(r.gameObject());
    }
}

TEST_F(Layout, TheCanvasIsTheWindowInCanvasUnits) {
    for (const Window& w : kWindows) {
        Screen::currentResolution({w.width, w.height, 60});
        Frames();
        const float s = static_cast<float>(w.height) / 720;
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), s);
        // The canvas sits at the middle of the window in pixels and carries the scale itself,
        // while z keeps a scale of 1.
        EXPECT_EQ(canvas->transform().position(), Vector3(w.width / 2.0f, w.height / 2.0f, 0));
        EXPECT_EQ(canvas->transform().localScale(), Vector3(s, s, 1));
    }
}

TEST_F(Layout, ChildrenFollowTheirParentsRectangleAndAPlainObjectFillsIt) {
    RectTransform& board = Element("Board", {{0, 1}, {0, 1}, {0, 1}, {300, 212}, {16, -16}});
    // An object without a RectTransform groups its children over the whole of its parent.
    GameObject& rows = World::Get().CreateObject("Rows", &board.transform());
    // Spans the board's width. The board's top is at 704, so a row 36 below it, 32 high and hung
    // by its top, covers 636 to 668.
    RectTransform& row =
        Element("Row", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 32}, {0, -36}}, &rows.transform());
    // Pinned to the row's right edge and as high as the row: its right side is at 316 - 12 = 304
    // and its left side 52 further in, at 252.
    RectTransform& score =
        Element("Score", {{1, 0}, {1, 1}, {1, 0.5f}, {52, 0}, {-12, 0}}, &row.transform());
    Frames();
    EXPECT_TRUE(Near(OnScreen(row), {16, 636, 316, 668}));
    EXPECT_TRUE(Near(OnScreen(score), {252, 636, 304, 668}));

    // A tween of the local position moves the element from its anchors, in canvas units.
    row.transform().localPosition({0, -72, 0});
    Screen::currentResolution({1920, 1080, 60});
    Frames();
    EXPECT_TRUE(Near(OnScreen(row), {24, 900, 474, 948}));
    // A page slid out by the canvas's reference width leaves the window whole.
    RectTransform& page = Element("Page", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {1280, 0}});
    Frames();
    EXPECT_TRUE(Near(OnScreen(page), {1920, 0, 3840, 1080}));
    page.anchoredPosition({0, 0});
    Frames();
    EXPECT_TRUE(Near(OnScreen(page), {0, 0, 1920, 1080}));
}

TEST_F(Layout, SettingAWorldPositionPutsThePivotThere) {
    // The pivot is the centre of a 40 x 40 box, so a world position of (200, 300) spreads 20 to
    // each side. The second Frames shows that a new layout keeps that position and does not go
    // back to the one given here.
    RectTransform& box = Element("Box", {{1, 1}, {1, 1}, {0.5f, 0.5f}, {40, 40}, {-100, -100}});
    Frames();
    box.transform().position({200, 300, 0});
    Frames();
    EXPECT_TRUE(Near(OnScreen(box), {180, 280, 220, 320}));
    EXPECT_NEAR(box.transform().position().x, 200, 1e-3f);
    EXPECT_NEAR(box.transform().position().y, 300, 1e-3f);
}

TEST_F(Layout, ASliderAnchorsItsFillToItsShare) {
    struct FillCase {
        SliderDirection direction;
        float value;
        ScreenRect fill;
    };
    // The lower left corner lies at the canvas's centre, (640, 360), so the bar covers 640 to 840
    // across and 360 to 380 up.
    RectTransform& bar = Element("Bar", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 20}, {0, 0}});
    RectTransform& fill =
        Element("Fill", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, &bar.transform());
    Slider& slider = bar.gameObject().AddComponent<Slider>();
    slider.fillRect = &fill;
    // The share is the value over this maximum: 2.5 of 10 is a quarter, 50 of the bar's 200 units,
    // measured from the side where the direction starts. A value of 0 leaves a rectangle without
    // width.
    slider.maxValue(10);
    const FillCase cases[] = {
        {SliderDirection::LeftToRight, 2.5f, {640, 360, 690, 380}},
        {SliderDirection::RightToLeft, 2.5f, {790, 360, 840, 380}},
        {SliderDirection::BottomToTop, 5, {640, 360, 840, 370}},
        {SliderDirection::TopToBottom, 10, {640, 360, 840, 380}},
        {SliderDirection::LeftToRight, 0, {640, 360, 640, 380}},
    };
    for (const FillCase& c : cases) {
        slider.direction = c.direction;
        slider.value(c.value);
        Frames();
        EXPECT_TRUE(Near(OnScreen(fill), c.fill)) << EnumName(c.direction) << " " << c.value;
    }
}

}  // namespace
}  // namespace engine::ui_test
