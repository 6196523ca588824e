// The UI drawn for real over a frame: text where its rectangle is, fills, corners, masks,
// markup colours, sharp glyphs at any scale, world-space labels, and the few draw calls a
// whole HUD costs.

#include <algorithm>
#include <memory>

#include "engine/render/camera.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/toggle.h"
#include "ui_fixture.h"
#include "ui_gpu.h"

namespace engine::ui_test {
namespace {

constexpr int kWidth = 640, kHeight = 360;

// The bounding box of the pixels brighter than `above`, inside a box of the shot.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};
template <class Test>
Box Find(const Shot& s, Test&& test, int x0 = 0, int y0 = 0, int x1 = 1 << 30, int y1 = 1 << 30) {
    Box b;
    for (int y = std::max(y0, 0); y < std::min(y1, s.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, s.width); ++x)
            if (test(s.At(x, y))) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
            }
    return b;
}
bool Bright(const Rgb& c) {
    return c.luminance() > 128;
}
bool Red(const Rgb& c) {
    return c.r > 150 && c.g < 90 && c.b < 90;
}
bool Whiteish(const Rgb& c) {
    return c.r > 150 && c.g > 150 && c.b > 150;
}

class UiDrawing : public UiTest {
  protected:
    void SetUp() override {
        std::string why;
        if (!GpuReady(&why)) GTEST_SKIP() << "no OpenGL 3.3 core context could be made: " << why;
        if (!Font::Get(FontStyle::Normal)) GTEST_SKIP() << "no DejaVu Sans to draw text in";
        UiTest::SetUp();
        Screen::currentResolution({kWidth, kHeight, 60});
        scaler->referenceResolution = {kWidth, kHeight};
        // A black backdrop over the whole canvas: what is drawn on it stands out.
        Image& back = Panel("Backdrop", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
        back.color(Color::Black());
    }
    Shot Frame(int width = kWidth, int height = kHeight) {
        Frames();
        return Draw(width, height);
    }
    Text& Label(const std::string& name, const std::string& text, const Placement& p,
                Transform* parent = nullptr) {
        Text& t = Element(name, p, parent).gameObject().AddComponent<Text>();
        t.text(text);
        t.fontSize = 48;
        t.fontStyle = FontStyle::Bold;
        return t;
    }
};

TEST_F(UiDrawing, TextAppearsInItsRectangleWhereItsAlignmentPutsIt) {
    struct Case {
        TextAnchor alignment;
        int left, right;  // where the ink must start / end, within a few pixels, or -1
    };
    // The rectangle spans x 170..470, y 140..220 on the screen.
    const Case cases[] = {
        {TextAnchor::MiddleLeft, 170, -1},
        {TextAnchor::MiddleCenter, -1, -1},
        {TextAnchor::MiddleRight, -1, 470},
    };
    Text& text = Label("Text", "HAUL", {.size = {300, 80}, .position = {0, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EnumName(c.alignment)));
        text.alignment = c.alignment;
        const Shot shot = Frame();
        const Box ink = Find(shot, Bright);
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.x0, 170);
        EXPECT_LE(ink.x1, 470);
        EXPECT_GE(ink.y0, 140);
        EXPECT_LE(ink.y1, 220);
        // Capitals of 48 units are about 35 pixels high: a real glyph, not a speck.
        EXPECT_NEAR(ink.height(), 35, 4);
        if (c.left >= 0) {
            EXPECT_NEAR(ink.x0, c.left, 6);
        } else if (c.right >= 0) {
            EXPECT_NEAR(ink.x1, c.right, 6);
        } else {
            EXPECT_NEAR((ink.x0 + ink.x1) / 2.0, 320, 3);
        }
        // Centred vertically on the rectangle's middle, y 180.
        EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, 180, 4);
    }
}

TEST_F(UiDrawing, TheMarkupsColoursShowAndAGroupsAlphaFadesTheText) {
    Text& text = Label("Text", "<color=#FF0000>RR</color>WW", {.size = {400, 80}});
    text.alignment = TextAnchor::MiddleCenter;
    Shot shot = Frame();
    const Box red = Find(shot, Red);
    const Box white = Find(shot, Whiteish);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(white.empty());
    EXPECT_LT(red.x1, white.x0);

    text.gameObject().AddComponent<CanvasGroup>().alpha(0);
    shot = Frame();
    EXPECT_TRUE(Find(shot, Bright).empty());
    EXPECT_TRUE(Find(shot, Red).empty());
}

TEST_F(UiDrawing, AFilledImageShowsItsShareAndRoundedCornersAreCut) {
    Image& bar = Panel("Bar", {.pivot = {0, 0.5f}, .size = {200, 40}, .position = {-100, 0}});
    bar.color(Color::Red());
    bar.type = ImageType::Filled;
    bar.fillAmount = 0.25f;
    Image& pill = Panel("Pill", {.size = {100, 40}, .position = {0, -100}});
    pill.color(Color::White());
    pill.cornerRadius = 20;
    const Shot shot = Frame();
    // The bar spans x 220..420 at y 180: red over its first 50 pixels only.
    EXPECT_TRUE(Red(shot.At(230, 180)));
    EXPECT_TRUE(Red(shot.At(265, 180)));
    EXPECT_FALSE(Red(shot.At(280, 180)));
    EXPECT_FALSE(Red(shot.At(400, 180)));
    // The pill spans x 270..370, y 60..100: white in the middle, black at its corners.
    EXPECT_TRUE(Whiteish(shot.At(320, 80)));
    EXPECT_TRUE(Whiteish(shot.At(272, 80)));  // the round end's middle
    EXPECT_EQ(shot.At(271, 61).luminance(), 0);
    EXPECT_EQ(shot.At(368, 98).luminance(), 0);
}

TEST_F(UiDrawing, ASlicedPictureKeepsItsBordersAtTheirSize) {
    // 8 x 8 pixels: a red frame two pixels wide around white. Sliced over 120 x 60 units the
    // frame stays two pixels wide; stretched simply, it would grow with the picture.
    auto texture = std::make_shared<Texture2D>(8, 8);
    std::vector<uint8_t> pixels(8 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (x < 2 || y < 2 || x > 5 || y > 5) {
                uint8_t* p = pixels.data() + (y * 8 + x) * 4;
                p[1] = p[2] = 0;
            }
    texture->SetPixels(pixels);
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = texture;
    sprite->rect = {0, 0, 8, 8};
    sprite->border = {2, 2, 2, 2};
    Image& frame = Panel("Frame", {.size = {120, 60}});  // x 260..380, y 150..210
    frame.sprite(sprite);
    frame.type = ImageType::Sliced;
    Shot shot = Frame();
    EXPECT_TRUE(Red(shot.At(260, 180)));
    EXPECT_TRUE(Whiteish(shot.At(266, 180)));
    EXPECT_TRUE(Red(shot.At(379, 180)));
    EXPECT_TRUE(Red(shot.At(320, 150)));
    EXPECT_TRUE(Whiteish(shot.At(320, 156)));
    EXPECT_TRUE(Whiteish(shot.At(320, 180)));
    frame.type = ImageType::Simple;
    shot = Frame();
    EXPECT_TRUE(Red(shot.At(266, 180)));
}

TEST_F(UiDrawing, AMaskClipsWhatLiesOutsideIt) {
    RectTransform& list = Element("List", {.size = {200, 100}});
    list.gameObject().AddComponent<RectMask>();
    Image& row = Panel("Row", {.size = {100, 200}}, &list.transform());  // twice the list's height
    row.color(Color::Red());
    const Shot shot = Frame();
    const Box drawn = Find(shot, Red);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.y0, 130);
    EXPECT_EQ(drawn.y1, 229);
    EXPECT_EQ(drawn.width(), 100);
}

TEST_F(UiDrawing, GlyphsAreRasterizedAtTheSizeTheyAreShownAt) {
    scaler->referenceResolution = {640, 360};
    Text& text = Label("Text", "Knock", {.size = {400, 100}});
    text.alignment = TextAnchor::MiddleCenter;
    const Box small = Find(Frame(640, 360), Bright);
    Screen::currentResolution({1280, 720, 60});
    const Box large = Find(Frame(1280, 720), Bright);
    EXPECT_GT(UiStats().glyphsRasterized, 0);  // new glyphs at twice the pixel size
    ASSERT_FALSE(small.empty());
    ASSERT_FALSE(large.empty());
    EXPECT_NEAR(large.height(), 2.0 * small.height(), 2);
    EXPECT_NEAR(large.width(), 2.0 * small.width(), 3);
    // The same size again costs no rasterizing.
    Frame(1280, 720);
    EXPECT_EQ(UiStats().glyphsRasterized, 0);
}

TEST_F(UiDrawing, AHudOfRowsTextsAPillAndAToggleIsOneDrawCall) {
    RectTransform& board = Element("Board", {{0, 1}, {0, 1}, {0, 1}, {300, 212}, {16, -16}});
    board.gameObject().AddComponent<RectMask>();
    for (int i = 0; i < 6; ++i) {
        RectTransform& row = Element("Row", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 32}, {0, -36.0f * i}},
                                     &board.transform());
        row.gameObject().AddComponent<CanvasGroup>().alpha(0.9f);
        Image& bg =
            Panel("Background", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, &row.transform());
        bg.color(i == 0 ? Color::Blue() : Color::Red());
        bg.cornerRadius = 9;
        Panel("Crown", {{0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {14, 14}, {15, 0}}, &row.transform())
            .cornerRadius = 7;
        Label("Name", "Sick Rebellious Names", {{0, 0}, {1, 1}, {0, 0.5f}, {-92, 0}, {30, 0}},
              &row.transform())
            .fontSize = 19;
        Label("Score", std::to_string(i * 3), {{1, 0}, {1, 1}, {1, 0.5f}, {52, 0}, {-12, 0}},
              &row.transform())
            .fontSize = 20;
    }
    Panel("Timer", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {156, 58}, {0, -14}}).cornerRadius = 18;
    Label("Time", "<color=#FFCC00>00:</color>09", {.size = {156, 58}, .position = {0, 150}});
    Image& box = Panel("Follow", {{1, 1}, {1, 1}, {1, 1}, {148, 52}, {-16, -14}});
    Toggle& toggle = box.gameObject().AddComponent<Toggle>();
    toggle.graphic = &Label("Check", "\u2714", {.size = {28, 28}}, &box.transform());
    Shot shot = Frame();
    EXPECT_GT(UiStats().quads, 120);
    EXPECT_EQ(UiStats().drawCalls, 1);
    EXPECT_EQ(OverlayDrawCalls(), 1);
    EXPECT_FALSE(Find(shot, Red).empty());

    // Pictures of two textures add a call where the texture changes, and only there.
    const auto picture = [](uint8_t r, uint8_t g, uint8_t b) {
        auto texture = std::make_shared<Texture2D>(4, 4);
        std::vector<uint8_t> pixels(4 * 4 * 4);
        for (size_t i = 0; i < pixels.size(); i += 4)
            pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b, pixels[i + 3] = 255;
        texture->SetPixels(pixels);
        auto sprite = std::make_shared<Sprite>();
        sprite->texture = texture;
        sprite->rect = {0, 0, 4, 4};
        return sprite;
    };
    const std::shared_ptr<Sprite> green = picture(0, 255, 0), magenta = picture(255, 0, 255);
    Panel("A", {.size = {40, 40}, .position = {-200, -100}}).sprite(green);
    Panel("B", {.size = {40, 40}, .position = {-100, -100}}).sprite(magenta);
    Panel("C", {.size = {40, 40}, .position = {0, -100}}).sprite(green);
    shot = Frame();
    EXPECT_EQ(UiStats().drawCalls, 3);
    const Rgb a = shot.At(120, 80), b = shot.At(220, 80);
    EXPECT_TRUE(a.g > 200 && a.r < 60) << a.r << " " << a.g << " " << a.b;
    EXPECT_TRUE(b.r > 200 && b.b > 200 && b.g < 60) << b.r << " " << b.g << " " << b.b;
}

TEST_F(UiDrawing, AWorldSpaceCanvasShowsItsLabelOverThePointItStandsOn) {
    GameObject& cam = World::Get().CreateObject("Camera");
    cam.transform().position({0, 3, -8});
    cam.transform().LookAt({0, 1, 0});
    Camera& camera = cam.AddComponent<Camera>();
    camera.mainCamera(true);

    GameObject& labelCanvas = World::Get().CreateObject("Label");
    labelCanvas.transform().position({2, 2, 0});
    // Unturned, it faces the way the camera looks, as a label read from the camera should.
    labelCanvas.transform().localScale({0.01f, 0.01f, 0.01f});
    Canvas& world = labelCanvas.AddComponent<Canvas>();
    world.renderMode = RenderMode::WorldSpace;
    labelCanvas.AddComponent<RectTransform>().sizeDelta = {200, 60};
    GameObject& name = World::Get().CreateObject("Name", &labelCanvas.transform());
    RectTransform& r = name.AddComponent<RectTransform>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
    Text& text = name.AddComponent<Text>();
    text.text("Wolf");
    text.fontSize = 40;
    text.color(Color::Red());
    text.alignment = TextAnchor::MiddleCenter;

    GameObject& backdrop = *World::Get().Find("Backdrop");
    backdrop.SetActive(false);
    Shot shot = Frame();
    const std::optional<Vector2> at = WorldToScreen({2, 2, 0});
    ASSERT_TRUE(at.has_value());
    const Box ink = Find(shot, Red);
    ASSERT_FALSE(ink.empty());
    EXPECT_NEAR((ink.x0 + ink.x1) / 2.0, at->x, 4);
    EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, at->y, 4);
    // 200 units at 0.01 a unit is 2 m across at 8 m: a word of about a quarter of that.
    EXPECT_GT(ink.width(), 15);
    // The overlays are drawn over it.
    backdrop.SetActive(true);
    shot = Frame();
    EXPECT_TRUE(Find(shot, Red).empty());
}

}  // namespace
}  // namespace engine::ui_test
