// The window: opening, what it says when it cannot, the screen it keeps in step.

#include "engine/render/screen.h"
#include "tests/engine/render/render_fixture.h"

namespace engine::render_test {
namespace {

TEST_F(RenderTest, TheWindowHasACoreContextOfAtLeast33) {
    const std::string version = window().glVersion();
    ASSERT_FALSE(version.empty());
    // Both digits are read by position, so the string has to start like "3.3" or "4.6"; "4.6"
    // gives 4 * 10 + 6 = 46.
    const int major = version[0] - '0', minor = version[2] - '0';
    EXPECT_GE(major * 10 + minor, 33) << version;
    EXPECT_FALSE(window().glRenderer().empty());
    EXPECT_TRUE(window().vsync(false));
    EXPECT_FALSE(window().vsync());
}

TEST_F(RenderTest, AnOffscreenDriverNamedOnPurposeCountsAsADisplay) {
    // The tests name SDL's offscreen driver in SDL_VIDEODRIVER themselves.
    EXPECT_TRUE(Window::HasDisplay());
}

TEST_F(RenderTest, AWindowOfNoSizeIsRefusedWithAReason) {
    std::string error;
    // Only the width is zero here, yet the reason has to quote both dimensions, so whoever reads
    // it sees the whole request.
    EXPECT_EQ(Window::Open({.width = 0, .height = 720}, &error), nullptr);
    EXPECT_NE(error.find("0 x 720"), std::string::npos) << error;
}

TEST_F(RenderTest, ASecondWindowSetsTheScreenAndGivesItBackWhenItCloses) {
    const Resolution before = Screen::currentResolution();
    {
        // The inner scope ends the second window's life, so its closing has happened before the
        // resolution is compared below.
        std::string error;
        auto second =
            Window::Open({.width = 200, .height = 100, .vsync = false, .hidden = true}, &error);
        ASSERT_NE(second, nullptr) << error;
        EXPECT_EQ(Screen::width(), 200);
        EXPECT_EQ(Screen::height(), 100);
        EXPECT_EQ(second->drawableWidth(), 200);
    }
    EXPECT_EQ(Screen::currentResolution(), before);
    // Drawing goes to whichever GL context is current, and another window has come and gone, so
    // the first is made current again.
    window().MakeCurrent();
    AddCamera({0, 2, -4}, {0, 0, 0});
    AddBox("Box", {0, 0, 0}, {1, 1, 1}, Color::Red());
    // In a 64 x 48 image, (32, 24) is the middle, where the camera's aim meets the box at the
    // origin.
    const Bitmap image = Draw(64, 48);
    EXPECT_TRUE(Pixel(image, 32, 24).reddish()) << Pixel(image, 32, 24);
}

}  // namespace
}  // namespace engine::render_test
